// Writes the digit pictures that character-map labels need (ten cells, "0" to "9", white on
// transparent) into an install tree's res/ folder, so that numbers show without the art.
//   make_placeholder_pictures <res folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/stage/internal/text_layout.h"
#include "platform/stage/label.h"
#include "platform/stage/render_texture.h"

namespace {

// One picture: its path below res/ and the size of each of its ten digit cells.
struct DigitPicture {
    const char* name;  // below res/
    int itemWidth;
    int itemHeight;
};

constexpr DigitPicture kDigitPictures[] = {
    {"Piano/num_staff_bar.png", 16, 22},
    {"Piano/num_staff_big.png", 30, 44},
    {"Piano/num_staff_little.png", 14, 20},
    {"Piano/sign/num.png", 16, 22},
};

bool writeDigits(const DigitPicture& picture, const std::filesystem::path& folder)
{
    // Ten cells side by side: 16x22 cells give a 160x22 picture.
    stage::RenderTexture* target = stage::RenderTexture::create(picture.itemWidth * 10, picture.itemHeight);
    if (!target)
        return false;
    // Cleared to transparent black, so only the digits carry alpha.
    target->beginWithClear(0, 0, 0, 0);
    for (int digit = 0; digit < 10; ++digit) {
        stage::Label* label = stage::Label::createWithTTF(std::to_string(digit), stage::kFallbackFontPath,
                                                          float(picture.itemHeight) * 0.9f);
        if (!label)
            return false;
        // Centre of the digit's cell: digit 3 in 16x22 cells sits at (56, 11).
        label->setPosition(float(picture.itemWidth) * (float(digit) + 0.5f), float(picture.itemHeight) / 2);
        label->visit();
    }
    target->end();
    const std::filesystem::path path = folder / picture.name;
    // Creates nested folders such as Piano/sign/ first so the picture can be written there.
    std::filesystem::create_directories(path.parent_path());
    return target->saveToFile(path.string());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <res folder>\n", argv[0]);
        return 2;
    }
    // One failing picture does not stop the others; the exit code is 1 if any failed and 2 for a
    // wrong argument count.
    int result = 0;
    for (const DigitPicture& picture : kDigitPictures) {
        if (!writeDigits(picture, argv[1])) {
            std::fprintf(stderr, "could not write %s\n", picture.name);
            result = 1;
        }
    }
    // Empties the autorelease pool before returning.
    stage::AutoreleasePool::getInstance()->clear();
    return result;
}
