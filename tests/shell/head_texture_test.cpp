#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/stage/base64.h"
#include "platform/stage/image.h"
#include "shell/head_texture.h"
#include "tests/support/temp_folder/temp_folder.h"

namespace {

// base64 of a 2x1 PNG: an opaque red pixel and a half-transparent green one (or both opaque).
std::string base64Picture(bool withAlpha)
{
    stage::RefPtr<stage::Image> image = stage::makeRef<stage::Image>();
    EXPECT_TRUE(
        image->initWithRawData({255, 0, 0, 255, 0, 255, 0, std::uint8_t(withAlpha ? 128 : 255)}, 2, 1));
    const TempFolder folder;  // other test runs on the machine write the same picture
    const std::string path = folder.path() + "head.png";
    EXPECT_TRUE(image->saveToFile(path, !withAlpha));
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    return stage::base64Encode(bytes);
}

}  // namespace

TEST(DecodeHeadTexture, GivesTheCallerATextureOfThePicturesPixels)
{
    for (const bool withAlpha : {false, true}) {
        stage::RefPtr<stage::Texture2D> texture =
            stage::RefPtr<stage::Texture2D>::adopt(decodeHeadTexture(base64Picture(withAlpha).c_str()));
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->getReferenceCount(), 1u);
        ASSERT_EQ(texture->getPixelsWide(), 2);
        EXPECT_EQ(texture->getContentSize(), stage::Size(2, 1));
        // RGB888: the alpha is gone, the colours stay.
        EXPECT_EQ(texture->getPixels()[0], stage::packPixel(255, 0, 0, 255));
        EXPECT_EQ(texture->getPixels()[1], stage::packPixel(0, 255, 0, 255));
    }
}

TEST(DecodeHeadTexture, GivesAnEmptyTextureForTextThatIsNoPicture)
{
    for (const char* text : {"", "!!!not base64!!!", "aGVsbG8gd29ybGQ=", static_cast<const char*>(nullptr)}) {
        stage::RefPtr<stage::Texture2D> texture =
            stage::RefPtr<stage::Texture2D>::adopt(decodeHeadTexture(text));
        ASSERT_TRUE(texture);
        EXPECT_TRUE(texture->isEmpty());
    }
}
