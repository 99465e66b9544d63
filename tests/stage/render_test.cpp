/*
 * Draws scenes headlessly through the test fixture and checks chosen pixels. One test captures a
 * full frame to a PNG and reads it back. Others cover clipping by a stencil sprite's alpha with
 * and without inversion, a progress timer as a bar and as a sweep, and a render texture's contents
 * read out, saved and shown in a scene. The last checks a screen capture that writes the next
 * frame to a file. Positions use screen coordinates with y counted from the bottom, so a picture's
 * top row appears at its highest y, and pixels outside every node are expected to stay black.
 */
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "platform/stage/clipping_node.h"
#include "platform/stage/draw_node.h"
#include "platform/stage/internal/text_layout.h"
#include "platform/stage/label.h"
#include "platform/stage/progress_timer.h"
#include "platform/stage/render_texture.h"
#include "platform/stage/sprite.h"

using namespace stage;

namespace {
const Color4B kBlack{0, 0, 0, 255};
const Color4B kRed{255, 0, 0, 255};
const Color4B kBlue{0, 0, 255, 255};
const Color4B kGreen{0, 255, 0, 255};
}  // namespace

// One small scene with every kind of picture, written to a PNG and read back.
TEST_F(DrawingTest, HeadlessFrameShowsSpriteLabelTriangleClippedSpriteAndPlaceholder)
{
    Sprite* red = Sprite::create(writePicture("red.png", 20, 20, kRed, kBlue));
    red->setPosition(20, 80);  // covers x 10..30, y 70..90; its top-left pixel is blue
    scene->addChild(red);

    Label* label = Label::createWithTTF("WWW", kFallbackFontPath, 24);
    label->setTextColor(Color4B{255, 255, 0, 255});
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(60, 60);
    scene->addChild(label);

    DrawNode* triangle = DrawNode::create();
    triangle->drawTriangle(Vec2(10, 10), Vec2(50, 10), Vec2(10, 50), Color4F{0, 1, 0, 1});
    scene->addChild(triangle);

    DrawNode* window = DrawNode::create();
    window->drawSolidRect(Vec2(0, 0), Vec2(10, 10), Color4F{1, 1, 1, 1});
    // The 10 by 10 white rectangle is the clipping window. Placed at the clip node's position
    // 120,20, it is the only area where the clip's children show.
    ClippingNode* clip = ClippingNode::create(window);
    clip->setPosition(120, 20);
    Sprite* blue = Sprite::create(writePicture("blue.png", 40, 40, kBlue, kBlue));
    blue->setPosition(5, 5);  // would cover -15..25 around the clip origin
    clip->addChild(blue);
    scene->addChild(clip);

    // A missing file gives a placeholder, and setting its content size stretches it to 40 by 30.
    Sprite* missing = Sprite::create("pictures/not_there.png");
    missing->setContentSize(Size(40, 30));
    missing->setPosition(170, 70);  // 150..190, 55..85
    scene->addChild(missing);

    RefPtr<Image> frame = utils::captureFrame();
    ASSERT_TRUE(frame);
    const std::string path = (folder / "frame.png").string();
    // The reader below takes four bytes per pixel, so the saved file keeps an alpha channel.
    ASSERT_TRUE(frame->saveToFile(path, false));
    RefPtr<Image> read = makeRef<Image>();
    ASSERT_TRUE(read->initWithImageFile(path));
    ASSERT_EQ(read->getWidth(), 200);
    ASSERT_EQ(read->getHeight(), 100);
    const auto at = [&](int x, int y) {  // y from the bottom
        const std::uint8_t* pixel =
            read->getData() + (std::size_t(read->getHeight() - 1 - y) * 200 + std::size_t(x)) * 4;
        return Color4B{pixel[0], pixel[1], pixel[2], pixel[3]};
    };

    EXPECT_TRUE(isNear(at(20, 80), kRed));
    EXPECT_TRUE(isNear(at(10, 89), kBlue));  // the picture is upright
    EXPECT_TRUE(isNear(at(31, 80), kBlack));

    EXPECT_TRUE(isNear(at(15, 15), kGreen));
    // At (45,45), x + y = 90 lies beyond the hypotenuse from (50,10) to (10,50), where x + y = 60.
    EXPECT_TRUE(isNear(at(45, 45), kBlack));  // beyond the hypotenuse

    // The blue sprite spans 105 to 145 by 5 to 45 on screen, but only the window 120 to 130 by 20
    // to 30 may show it. The points at x 115 and y 35 fall on the sprite yet outside the window.
    EXPECT_TRUE(isNear(at(125, 25), kBlue));  // inside the window
    EXPECT_TRUE(isNear(at(115, 25), kBlack));
    EXPECT_TRUE(isNear(at(125, 35), kBlack));

    // The placeholder is drawn as a grey box, with red and green close together and clearly above
    // black. x 145 is left of its edge at 150.
    const Color4B box = at(170, 70);
    EXPECT_GT(box.r, 60);
    EXPECT_NEAR(box.r, box.g, 10);  // grey
    EXPECT_TRUE(isNear(at(145, 70), kBlack));

    // Counts yellow pixels inside the label's box; more than 50 shows the glyphs were drawn
    // without relying on a font-specific shape.
    int yellow = 0;
    for (int y = 60; y < 60 + int(label->getContentSize().height); ++y) {
        for (int x = 60; x < 60 + int(label->getContentSize().width); ++x) {
            const Color4B pixel = at(x, y);
            if (pixel.r > 200 && pixel.g > 200 && pixel.b < 60)
                ++yellow;
        }
    }
    EXPECT_GT(yellow, 50);
    EXPECT_TRUE(isNear(at(59, 70), kBlack));
}

TEST_F(DrawingTest, InvertedClipAndAlphaThresholdFollowTheStencilPicture)
{
    // Stencil: left half opaque, right half transparent.
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x)
            pixels.insert(pixels.end(), {255, 255, 255, std::uint8_t(x < 10 ? 255 : 0)});
    }
    RefPtr<Image> image = makeRef<Image>();
    // 20 by 20 RGBA pixels, 1600 bytes, moved into the Image.
    ASSERT_TRUE(image->initWithRawData(std::move(pixels), 20, 20));
    RefPtr<Texture2D> texture = makeRef<Texture2D>();
    ASSERT_TRUE(texture->initWithImage(image.get()));

    struct Case {
        float threshold;
        bool inverted;
        bool leftShown;
        bool rightShown;
    };
    // Threshold 1 shows the content over the whole stencil box, and 0.5 keeps only the opaque left
    // half. Inverting with 0.5 keeps the transparent right half and everything outside the
    // stencil.
    for (const Case& item :
         {Case{1.0f, false, true, true}, Case{0.5f, false, true, false}, Case{0.5f, true, false, true}}) {
        // Removes the previous case's clip node so only one is drawn.
        scene->removeAllChildren();
        Sprite* stencil = Sprite::createWithTexture(texture.get());
        ClippingNode* clip = ClippingNode::create(stencil);
        clip->setAlphaThreshold(item.threshold);
        clip->setInverted(item.inverted);
        clip->setPosition(50, 50);
        Sprite* content = Sprite::create(writePicture("content.png", 40, 40, kRed, kRed));
        clip->addChild(content);
        scene->addChild(clip);
        render();
        // The stencil centred at 50 spans 40 to 60, so x 45 is in its opaque half and x 55 in its
        // transparent half. x 65 is inside the 30 to 70 content but outside the stencil.
        EXPECT_EQ(isNear(pixelAt(45, 50), kRed), item.leftShown) << item.threshold << item.inverted;
        EXPECT_EQ(isNear(pixelAt(55, 50), kRed), item.rightShown) << item.threshold << item.inverted;
        EXPECT_EQ(isNear(pixelAt(65, 50), kRed), item.inverted) << "outside the stencil";
    }
}

TEST_F(DrawingTest, ProgressTimerShowsItsShareAsABarOrASweep)
{
    Sprite* picture = Sprite::create(writePicture("bar.png", 40, 40, kGreen, kGreen));
    ProgressTimer* timer = ProgressTimer::create(picture);
    ASSERT_NE(timer, nullptr);
    timer->setPosition(100, 50);  // 80..120, 30..70
    scene->addChild(timer);

    timer->setType(ProgressTimer::Type::BAR);
    // A midpoint on the left edge, with change only along x, makes the bar grow from the left, so
    // 50 percent fills x 80 to 100.
    timer->setMidpoint(Vec2(0, 0.5f));
    timer->setBarChangeRate(Vec2(1, 0));
    timer->setPercentage(50);
    render();
    EXPECT_TRUE(isNear(pixelAt(85, 50), kGreen));
    EXPECT_TRUE(isNear(pixelAt(110, 50), kBlack));

    timer->setType(ProgressTimer::Type::RADIAL);
    timer->setMidpoint(Vec2(0.5f, 0.5f));
    timer->setPercentage(25);  // twelve to three o'clock: the top-right quarter
    render();
    // (110,60) is right of and above the centre (100,50). The other two points are above-left and
    // below-right of it, outside the first quarter.
    EXPECT_TRUE(isNear(pixelAt(110, 60), kGreen));
    EXPECT_TRUE(isNear(pixelAt(90, 60), kBlack));
    EXPECT_TRUE(isNear(pixelAt(110, 40), kBlack));

    // Percentages above 100 are clamped to 100.
    timer->setPercentage(150);
    EXPECT_EQ(timer->getPercentage(), 100);
    // A null sprite gives no timer.
    EXPECT_EQ(ProgressTimer::create(nullptr), nullptr);
}

TEST_F(DrawingTest, RenderTextureKeepsWhatWasVisitedAndShowsItUpright)
{
    RenderTexture* target = RenderTexture::create(30, 30);
    ASSERT_NE(target, nullptr);
    Sprite* picture = Sprite::create(writePicture("rt.png", 10, 10, kRed, kBlue));
    picture->setPosition(5, 25);  // top-left corner of the target
    // Drawing between beginWithClear and end goes into the texture instead of the screen. Clearing
    // to zero alpha leaves untouched pixels transparent.
    target->beginWithClear(0, 0, 0, 0);
    picture->visit();
    target->end();

    RefPtr<Image> image = target->newImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getData()[2], 255);                     // top-left pixel: the picture's blue corner
    // (29 * 30 + 29) * 4 + 3 is the alpha byte of the last pixel, row 29, column 29.
    EXPECT_EQ(image->getData()[(29 * 30 + 29) * 4 + 3], 0);  // bottom-right stays clear

    const std::string path = (folder / "rt.png").string();
    EXPECT_TRUE(target->saveToFile(path));
    RefPtr<Image> saved = makeRef<Image>();
    ASSERT_TRUE(saved->initWithImageFile(path));
    EXPECT_TRUE(saved->hasAlpha());

    // Centred at 100,50, the 30 by 30 texture spans 85 to 115 by 35 to 65, and the picture drawn
    // into it lands at 85 to 95 by 55 to 65.
    target->setPosition(100, 50);  // its sprite is centred there
    scene->addChild(target);
    render();
    // (85,64) is the picture's blue top-left pixel and (90,60) lies in its red area. (110,40) is
    // in the cleared part, through which the black behind shows.
    EXPECT_TRUE(isNear(pixelAt(85, 64), kBlue));
    EXPECT_TRUE(isNear(pixelAt(90, 60), kRed));
    EXPECT_TRUE(isNear(pixelAt(110, 40), kBlack));
    // A zero width is refused.
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
}

TEST_F(DrawingTest, CaptureScreenWritesTheNextFrame)
{
    DrawNode* dot = DrawNode::create();
    dot->drawDot(Vec2(100, 50), 10, Color4F{1, 0, 0, 1});
    scene->addChild(dot);
    bool called = false;
    bool succeeded = false;
    std::string written;
    const std::string path = (folder / "shot.png").string();
    utils::captureScreen(
        [&](bool ok, const std::string& file) {
            called = true;
            succeeded = ok;
            written = file;
        },
        path);
    // The capture waits for the next tick, so the callback has not run yet.
    EXPECT_FALSE(called);
    director->tick(1.0f / 60);
    ASSERT_TRUE(called);
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(written, path);
    RefPtr<Image> shot = makeRef<Image>();
    ASSERT_TRUE(shot->initWithImageFile(path));
    // (49 * 200 + 100) * 3 is the red byte at row 49, column 100 of a three-byte layout. Row 49
    // from the top is screen y 50 on the 100-high frame, the dot's centre.
    EXPECT_EQ(shot->getData()[(49 * 200 + 100) * 3], 255);
    director->tick(1.0f / 60);  // once only

    bool failed = true;
    // A path inside a folder that does not exist makes the write fail, which the callback reports
    // with ok false.
    utils::captureScreen([&](bool ok, const std::string&) { failed = !ok; },
                         (folder / "no/such/folder/x.png").string());
    director->tick(1.0f / 60);
    EXPECT_TRUE(failed);
}
