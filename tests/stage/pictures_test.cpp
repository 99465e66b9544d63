/*
 * Checks the picture pipeline from file to screen object. Image decodes the PNG and JPEG files the
 * fixture's writePicture produces and refuses malformed bytes. Texture2D turns each raw pixel
 * format into premultiplied packed pixels. TextureCache shares one texture per path and drops
 * entries no holder keeps, and Sprite takes its size from a picture, a texture rectangle or a
 * sprite frame. A missing file or frame gives a placeholder sprite rather than null. The
 * sprite-frame test empties the shared SpriteFrameCache before and after, because that one
 * instance is seen by every test.
 */
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "platform/stage/image.h"
#include "platform/stage/sprite.h"
#include "platform/stage/sprite_frame_cache.h"
#include "platform/stage/texture2d.h"
#include "platform/stage/texture_cache.h"

using namespace stage;

namespace {
// Both colours are opaque, so a picture written with them has no alpha channel unless a test
// passes a transparent colour, as the clear picture does.
const Color4B kRed{255, 0, 0, 255};
const Color4B kBlue{0, 0, 255, 255};
}  // namespace

TEST_F(DrawingTest, ImageKeepsPixelsThroughPngAndKnowsTransparency)
{
    // The second colour goes into the top-left pixel and the first into the pixels after it, as
    // the byte checks below rely on.
    const std::string opaque = writePicture("opaque.png", 3, 2, kRed, kBlue);
    const std::string clear = writePicture("clear.png", 3, 2, kRed, Color4B{0, 0, 0, 0});

    RefPtr<Image> image = makeRef<Image>();
    ASSERT_TRUE(image->initWithImageFile(opaque));
    EXPECT_EQ(image->getWidth(), 3);
    EXPECT_EQ(image->getHeight(), 2);
    EXPECT_FALSE(image->hasAlpha());
    // An opaque PNG decodes to three bytes per pixel with no alpha, so 3 wide by 2 high by 3
    // channels gives 18 bytes.
    EXPECT_EQ(image->getDataLen(), 3u * 2u * 3u);
    EXPECT_EQ(image->getFileType(), Image::Format::PNG);
    // With three bytes per pixel, index 2 is the blue channel of pixel 0 and index 3 is the red
    // channel of pixel 1.
    EXPECT_EQ(image->getData()[2], 255);  // the top-left pixel is blue
    EXPECT_EQ(image->getData()[3], 255);  // the next one red

    // The same Image object is initialised again and must replace its earlier pixels and layout,
    // so index 3 is now the alpha byte of the transparent top-left pixel in a four-byte layout.
    ASSERT_TRUE(image->initWithImageFile(clear));
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_EQ(image->getData()[3], 0);
}

TEST_F(DrawingTest, ImageDecodesJpegAndRefusesOtherBytes)
{
    RefPtr<Image> image = makeRef<Image>();
    // A flat 8 by 8 red source keeps JPEG compression from shifting the colour much, so the red
    // channel can be checked loosely after the round trip.
    ASSERT_TRUE(image->initWithImageFile(writePicture("source.png", 8, 8, kRed, kRed)));
    const std::string jpeg = (folder / "photo.jpg").string();
    // saveToFile picks JPEG from the .jpg extension here, which the getFileType check after
    // reading back confirms.
    ASSERT_TRUE(image->saveToFile(jpeg));
    ASSERT_TRUE(image->initWithImageFile(jpeg));
    EXPECT_EQ(image->getFileType(), Image::Format::JPG);
    EXPECT_EQ(image->getWidth(), 8);
    // Lossy coding lets the value drift, hence a bound above 200 rather than an exact 255.
    EXPECT_GT(image->getData()[0], 200);

    const std::uint8_t text[] = "not a picture at all";
    // sizeof counts the trailing zero byte as well. The bytes match no picture format, so decoding
    // fails and the image is left empty rather than still holding the JPEG.
    EXPECT_FALSE(image->initWithImageData(text, sizeof text));
    EXPECT_TRUE(image->isEmpty());
    // Only ten bytes follow from here, far too few to hold a complete PNG, so decoding must fail
    // rather than yield a picture.
    const std::uint8_t truncatedPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0};
    EXPECT_FALSE(image->initWithImageData(truncatedPng, sizeof truncatedPng));
    // A null pointer with zero length is refused.
    EXPECT_FALSE(image->initWithImageData(nullptr, 0));
    // JPEG magic bytes and a plausible frame header over an SVG document: only the JPEG decoder
    // may look at it, never a decoder SDL_image would pick by sniffing the content.
    const std::string svgInJpeg =
        "\xff\xd8\xff\xc0\x01\x01\x08\x01\x01\x01\x01<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" "
        "height=\"4\"><rect width=\"4\" height=\"4\" fill=\"red\"/></svg>";
    EXPECT_FALSE(
        image->initWithImageData(reinterpret_cast<const std::uint8_t*>(svgInJpeg.data()), svgInJpeg.size()));

    // A picture that claims to be 100000 pixels wide is refused before anything is allocated.
    std::ifstream file(folder / "source.png", std::ios::binary);
    // Reads the whole PNG written above into memory so that one header byte can be altered.
    std::vector<std::uint8_t> bomb{std::istreambuf_iterator<char>(file), {}};
    // The file must reach past the byte being patched.
    ASSERT_GT(bomb.size(), 24u);
    bomb[17] = 0x01;  // width 0x0001xxxx
    EXPECT_FALSE(image->initWithImageData(bomb.data(), bomb.size()));
}

TEST_F(DrawingTest, TextureReadsEveryRawFormatAndRefusesShortData)
{
    // Each case gives one pixel's raw bytes in a format, together with the packed value getPixels
    // should hold once colour is multiplied by alpha.
    struct Case {
        Texture2D::PixelFormat format;
        std::vector<std::uint8_t> bytes;
        std::uint32_t premultiplied;
    };
    // Premultiplying RGBA8888 by alpha 128: 200 times 128 / 255 is about 100, 100 gives 50 and 50
    // gives 25. AI88 with alpha 0 gives all zero. In RGBA4444, alpha 8 of 15 scales to 136, and
    // full red times 136/255 is also 136.
    const Case cases[] = {
        {Texture2D::PixelFormat::RGBA8888, {200, 100, 50, 128}, packPixel(100, 50, 25, 128)},
        {Texture2D::PixelFormat::RGB888, {200, 100, 50}, packPixel(200, 100, 50, 255)},
        {Texture2D::PixelFormat::AI88, {200, 0}, packPixel(0, 0, 0, 0)},
        {Texture2D::PixelFormat::A8, {77}, packPixel(77, 77, 77, 77)},
        {Texture2D::PixelFormat::I8, {77}, packPixel(77, 77, 77, 255)},
        // 0xf0f8: red 15, green 0, blue 15, alpha 8 of 15.
        {Texture2D::PixelFormat::RGBA4444, {0xf8, 0xf0}, packPixel(136, 0, 136, 136)},
    };
    for (const Case& item : cases) {
        RefPtr<Texture2D> texture = makeRef<Texture2D>();
        ASSERT_TRUE(
            texture->initWithData(item.bytes.data(), item.bytes.size(), item.format, 1, 1, Size(1, 1)));
        // Streaming the format's integer value shows which case failed.
        EXPECT_EQ(texture->getPixels()[0], item.premultiplied) << int(item.format);
        // A 2 by 1 texture needs twice the bytes given, so init must refuse the short buffer and
        // leave the texture empty, not keep the 1 by 1 result from just before.
        EXPECT_FALSE(
            texture->initWithData(item.bytes.data(), item.bytes.size(), item.format, 2, 1, Size(2, 1)));
        EXPECT_TRUE(texture->isEmpty());
    }
    RefPtr<Texture2D> texture = makeRef<Texture2D>();
    const std::uint8_t pixel[4] = {};
    // Zero width and a null data pointer are refused even though the byte count would be enough.
    EXPECT_FALSE(texture->initWithData(pixel, 4, Texture2D::PixelFormat::RGBA8888, 0, 1, Size()));
    EXPECT_FALSE(texture->initWithData(nullptr, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size()));
}

TEST_F(DrawingTest, TextureCacheReadsAFileOnceAndDropsWhatNobodyHolds)
{
    // The cache belongs to the director and may hold textures from earlier tests, so it is emptied
    // first.
    TextureCache* cache = director->getTextureCache();
    cache->removeAllTextures();
    const std::string path = writePicture("a.png", 4, 4, kRed, kRed);
    Texture2D* first = cache->addImage(path);
    ASSERT_NE(first, nullptr);
    // Adding the same path again returns the same object instead of decoding once more.
    EXPECT_EQ(cache->addImage(path), first);
    EXPECT_EQ(cache->getTextureForKey(path), first);
    // A missing file gives null and leaves no entry behind.
    EXPECT_EQ(cache->addImage((folder / "missing.png").string()), nullptr);

    // The RefPtr holds this texture beyond the cache's own hold, so removeUnusedTextures keeps it
    // while dropping the first texture, which only the cache had.
    RefPtr<Texture2D> held = cache->addImage(writePicture("b.png", 4, 4, kBlue, kBlue));
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey(path), nullptr);
    EXPECT_EQ(cache->getTextureForKey((folder / "b.png").string()), held.get());
    // removeAllTextures empties the cache, but the RefPtr still keeps its texture alive.
    cache->removeAllTextures();
    EXPECT_EQ(cache->getTextureCount(), 0u);
    EXPECT_EQ(held->getPixelsWide(), 4);  // still alive for its holder
}

TEST_F(DrawingTest, SpriteTakesItsSizeFromThePictureOrTheTextureRectangle)
{
    // The content size equals the 30 by 20 picture, and the anchor defaults to the centre.
    Sprite* sprite = Sprite::create(writePicture("s.png", 30, 20, kRed, kRed));
    ASSERT_NE(sprite, nullptr);
    EXPECT_FALSE(sprite->isPlaceholder());
    EXPECT_EQ(sprite->getContentSize(), Size(30, 20));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // In Rect(x, y, width, height) only the width and height, 12 by 8, become the content size;
    // the origin picks where in the picture to read from.
    sprite->setTextureRect(Rect(10, 5, 12, 8));
    EXPECT_EQ(sprite->getContentSize(), Size(12, 8));
    EXPECT_EQ(sprite->getTextureRect(), Rect(10, 5, 12, 8));

    // A missing file still yields a sprite. It is flagged as a placeholder, has a square
    // kPlaceholderSide content size and a description that says so.
    Sprite* missing = Sprite::create((folder / "nothing.png").string());
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->isPlaceholder());
    EXPECT_EQ(missing->getContentSize(), Size(Sprite::kPlaceholderSide, Sprite::kPlaceholderSide));
    EXPECT_NE(missing->getDescription().find("placeholder"), std::string::npos);
    // A null texture is the one case here that gives null instead of a placeholder.
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
}

TEST_F(DrawingTest, SpriteFramesComeFromASheetAndNamesTheyLack)
{
    // A 40 by 20 sheet that the JSON below cuts into a 20 by 20 left frame and a 20 by 10 right
    // frame.
    writePicture("sheet.png", 40, 20, kRed, kBlue);
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before it is loaded.
    std::ofstream(folder / "sheet.plist")
        << R"({"texture": "sheet.png", "frames": {"left.png": {"x": 0, "y": 0, "width": 20, "height": 20},
                                                 "right.png": {"x": 20, "y": 0, "width": 20, "height": 10}}})";
    std::ofstream(folder / "broken.plist") << "{ not json";
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    // Clears the shared cache so frames from other tests cannot satisfy the lookups below.
    frames->removeSpriteFrames();
    // The broken file is loaded first to show that a parse failure does not stop the next file and
    // is not remembered as loaded.
    frames->addSpriteFramesWithFile((folder / "broken.plist").string());
    frames->addSpriteFramesWithFile((folder / "sheet.plist").string());
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded((folder / "sheet.plist").string()));
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded((folder / "broken.plist").string()));

    Sprite* right = Sprite::createWithSpriteFrameName("right.png");
    ASSERT_NE(right, nullptr);
    // The frame's x, y, width and height become the sprite's texture rectangle and content size.
    EXPECT_EQ(right->getTextureRect(), Rect(20, 0, 20, 10));
    EXPECT_EQ(right->getContentSize(), Size(20, 10));
    Sprite* absent = Sprite::createWithSpriteFrameName("absent.png");
    ASSERT_NE(absent, nullptr);
    EXPECT_TRUE(absent->isPlaceholder());
    // An unknown frame name gives a placeholder that keeps the requested name as its file name.
    EXPECT_EQ(absent->getFileName(), "absent.png");
    // Clears the shared cache again so these frames do not reach later tests.
    frames->removeSpriteFrames();
}
