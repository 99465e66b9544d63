// What the renderer adds to plain drawing: smooth scaled pictures, anti-aliased shapes
// without seams, the same frame on any number of threads, and frames that are not drawn
// again when nothing changed.
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "platform/stage/draw_node.h"
#include "platform/stage/internal/text_layout.h"
#include "platform/stage/label.h"
#include "platform/stage/render_texture.h"
#include "platform/stage/sprite.h"

using namespace stage;

namespace {

const Color4B kBlack{0, 0, 0, 255};
const Color4B kWhite{255, 255, 255, 255};

// A picture black on the left half, white on the right.
RefPtr<Texture2D> halfAndHalf(int width, int height)
{
    // Four bytes per pixel, row after row; with width 2 the left column is black and the right one
    // white.
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Integer division puts the middle column of an odd width on the white side.
            const std::uint8_t grey = x < width / 2 ? 0 : 255;
            bytes.insert(bytes.end(), {grey, grey, grey, 255});
        }
    }
    RefPtr<Texture2D> texture = makeRef<Texture2D>();
    texture->initWithData(bytes.data(), bytes.size(), Texture2D::PixelFormat::RGBA8888, width, height,
                          Size(float(width), float(height)));
    return texture;
}

TEST_F(DrawingTest, ScaledPicturesAreSmoothedAndPicturesAtTheirOwnSizeStayExact)
{
    // At scale 1 this 2 by 2 picture must keep its two columns as single hard pixels, 10 black and
    // 11 white.
    RefPtr<Texture2D> picture = halfAndHalf(2, 2);
    Sprite* exact = Sprite::createWithTexture(picture.get());
    exact->setAnchorPoint(Vec2::ZERO);
    exact->setPosition(10, 10);
    Sprite* scaled = Sprite::createWithTexture(picture.get());
    scaled->setAnchorPoint(Vec2::ZERO);
    scaled->setPosition(100, 10);
    scaled->setScale(40);  // x 100..180: black, then a ramp over the middle, then white
    scene->addChild(exact);
    scene->addChild(scaled);
    render();
    EXPECT_TRUE(isNear(pixelAt(10, 10), kBlack));
    EXPECT_TRUE(isNear(pixelAt(11, 10), kWhite));
    EXPECT_TRUE(isNear(pixelAt(105, 40), kBlack));
    EXPECT_TRUE(isNear(pixelAt(175, 40), kWhite));
    int previous = -1;
    int steps = 0;
    // From x 120 to 160 the red channel must never fall. More than 20 of those 40 columns must be
    // neither near black nor near white.
    for (int x = 120; x < 160; ++x) {
        const int grey = pixelAt(x, 40).r;
        EXPECT_GE(grey, previous) << x;
        steps += grey > 20 && grey < 235 ? 1 : 0;
        previous = grey;
    }
    EXPECT_GT(steps, 20);  // a gradual ramp, not one hard step
}

TEST_F(DrawingTest, PicturesWithSoftEdgesCopyTheirSolidRunsAndBlendTheRest)
{
    // Red of these alphas over blue; the second row has several opaque runs.
    const int alphas[2][6] = {{0, 128, 255, 255, 128, 0}, {255, 128, 255, 0, 255, 255}};
    std::vector<std::uint8_t> bytes;
    for (const auto& row : alphas) {
        for (const int alpha : row)
            bytes.insert(bytes.end(), {255, 0, 0, std::uint8_t(alpha)});
    }
    RefPtr<Texture2D> picture = makeRef<Texture2D>();
    ASSERT_TRUE(picture->initWithData(bytes.data(), bytes.size(), Texture2D::PixelFormat::RGBA8888, 6, 2,
                                      Size(6, 2)));
    // Blue background anchored at the origin, covering the 200 by 100 frame, so every blended
    // texel shows over blue.
    const Color4B blue{0, 0, 255, 255};
    Sprite* background = Sprite::create(writePicture("blue.png", 200, 100, blue, blue));
    background->setAnchorPoint(Vec2::ZERO);
    scene->addChild(background);
    struct Case {
        Vec2 position;
        Rect texels;
    };
    // Whole, cut by the screen's left edge, and a part of the picture.
    const Case cases[] = {
        {{10, 10}, Rect(0, 0, 6, 2)}, {{-3, 20}, Rect(0, 0, 6, 2)}, {{30, 10}, Rect(1, 0, 4, 2)}};
    for (const Case& c : cases) {
        Sprite* sprite = Sprite::createWithTexture(picture.get());
        sprite->setTextureRect(c.texels);
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(c.position);
        scene->addChild(sprite);
    }
    render();
    for (const Case& c : cases) {
        for (int row = 0; row < 2; ++row) {
            for (int column = int(c.texels.getMinX()); column < int(c.texels.getMaxX()); ++column) {
                // A texel's screen x is the sprite's x plus the column's offset from the
                // rectangle's left edge; column 1 of the third case lands at x 30.
                const int x = int(c.position.x) + column - int(c.texels.getMinX());
                // Texture row 0 is the top row, so it lands on the higher screen y, position.y +
                // 1, and row 1 lands on position.y.
                const int y = int(c.position.y) + 1 - row;
                // Columns pushed off the left of the screen have nothing to check.
                if (x < 0)
                    continue;
                const int alpha = alphas[row][column];
                // The expected colour is red weighted by alpha over blue weighted by the rest, so
                // alpha 128 gives about 128 red and 127 blue, and alphas 0 and 255 must come out
                // exact.
                EXPECT_TRUE(
                    isNear(pixelAt(x, y), Color4B{std::uint8_t(alpha), 0, std::uint8_t(255 - alpha), 255}))
                    << "at " << x << "," << y;
            }
        }
    }
}

TEST_F(DrawingTest, ShapeEdgesAreAntiAliasedButSharedEdgesLeaveNoSeam)
{
    DrawNode* shapes = DrawNode::create();
    // A square of two triangles meeting on its diagonal, and a slanted line.
    const Color4F white{1, 1, 1, 1};
    // The two triangles share the diagonal from (10,10) to (60,60), which the loop below walks
    // along.
    shapes->drawTriangle(Vec2(10, 10), Vec2(60, 10), Vec2(60, 60), white);
    shapes->drawTriangle(Vec2(10, 10), Vec2(60, 60), Vec2(10, 60), white);
    shapes->drawSegment(Vec2(100, 10), Vec2(180, 50), 3, white);
    scene->addChild(shapes);
    render();
    for (int along = 12; along < 58; ++along)
        EXPECT_TRUE(isNear(pixelAt(along, along), kWhite)) << along;  // the seam
    // Counts pixels near the 3-wide line from (100,10) to (180,50) whose red value is clearly
    // neither black nor white.
    int partial = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 95; x < 190; ++x) {
            const int grey = pixelAt(x, y).r;
            partial += grey > 30 && grey < 225 ? 1 : 0;
        }
    }
    EXPECT_GT(partial, 60);  // the slanted edges are soft
    // x 9 is just left of the square's edge at 10, so softening must not spill a visible pixel
    // outward.
    EXPECT_TRUE(isNear(pixelAt(9, 30), kBlack));
}

TEST_F(DrawingTest, AFrameDrawnOnOneThreadOrOnManyIsTheSame)
{
    RefPtr<Texture2D> picture = halfAndHalf(8, 8);
    // Forty overlapping sprites with varied rotation, scale and opacity, plus a half-transparent
    // dot, make blending whose result depends on drawing order, so splitting the work across
    // threads must not change it.
    for (int index = 0; index < 40; ++index) {
        Sprite* sprite = Sprite::createWithTexture(picture.get());
        sprite->setPosition(float(index * 13 % 200), float(index * 29 % 100));
        sprite->setRotation(float(index * 17));
        sprite->setScale(1 + float(index % 5));
        sprite->setOpacity(std::uint8_t(120 + index * 3));
        scene->addChild(sprite);
    }
    DrawNode* shapes = DrawNode::create();
    shapes->drawDot(Vec2(100, 50), 30, Color4F{0.2f, 0.6f, 1, 0.5f});
    scene->addChild(shapes);
    Renderer& renderer = director->getRenderer();
    // Each call sets a thread count and renders into its own target, returning the packed pixels
    // for an exact comparison.
    const auto frameOn = [&](int threads) {
        renderer.setThreadCount(threads);
        // A big target, so that the frame is drawn in bands.
        return renderer.renderScene(scene, Size(600, 400)).getPixelVector();
    };
    const std::vector<std::uint32_t> one = frameOn(1);
    EXPECT_EQ(frameOn(4), one);
    EXPECT_EQ(frameOn(7), one);
    // The renderer is shared through the director, so the thread count is set back to 0 for later
    // tests.
    renderer.setThreadCount(0);
}

TEST_F(DrawingTest, AnUnchangedSceneIsNotDrawnAgain)
{
    Sprite* sprite = Sprite::createWithTexture(halfAndHalf(4, 4).get());
    sprite->setPosition(50, 50);
    scene->addChild(sprite);
    Label* label = Label::createWithTTF("1", kFallbackFontPath, 20);
    label->setPosition(150, 50);
    scene->addChild(label);
    RenderTexture* canvas = RenderTexture::create(10, 10);
    canvas->setPosition(100, 20);
    scene->addChild(canvas);
    Renderer& renderer = director->getRenderer();

    // Each step applies one change, renders, and checks whether the renderer reports the screen as
    // changed. The order matters because each step is judged against the frame before it.
    const struct {
        const char* change;
        std::function<void()> apply;
        bool redrawn;
    } steps[] = {
        {"first frame", [] {}, true},
        {"nothing", [] {}, false},
        {"a move", [&] { sprite->setPositionX(51); }, true},
        {"nothing after the move", [] {}, false},
        {"a new text", [&] { label->setString("2"); }, true},
        {"pixels of a render texture", [&] { canvas->clear(1, 0, 0, 1); }, true},
        {"an opacity", [&] { sprite->setOpacity(100); }, true},
        {"the same opacity", [&] { sprite->setOpacity(100); }, false},
    };
    for (const auto& step : steps) {
        step.apply();
        render();
        EXPECT_EQ(renderer.hasScreenChanged(), step.redrawn) << step.change;
    }
}

TEST_F(DrawingTest, ABackgroundCoveringTheScreenReplacesTheClearAndOneThatDoesNotLeavesBlack)
{
    const Color4B green{0, 200, 0, 255};
    // At the default centre anchor, a 200 by 100 background at x 100 spans exactly 0 to 200, while
    // at x 101 it spans 1 to 201 and leaves column 0 to the black clear.
    Sprite* background = Sprite::create(writePicture("back.png", 200, 100, green, green));
    scene->addChild(background);
    const struct {
        float x;
        bool leftEdgeBlack;
    } cases[] = {{100, false}, {101, true}, {100, false}};
    for (const auto& c : cases) {
        background->setPosition(c.x, 50);
        render();
        EXPECT_EQ(isNear(pixelAt(0, 50), kBlack), c.leftEdgeBlack) << c.x;
        // Pixel 100 is covered in every case.
        EXPECT_TRUE(isNear(pixelAt(100, 50), green)) << c.x;
    }
}

}  // namespace
