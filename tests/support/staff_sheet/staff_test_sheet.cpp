/*
 * Builds in memory a texture sheet for the staff glyph frames and four digit textures, and
 * registers them with the engine's caches. frameSizes() holds the fixed table of names and sizes.
 * install() packs those sizes row by row into a 512 x 512 canvas and draws each as an outlined
 * box. It then uploads the canvas once and adds one sprite frame per placed rectangle. The digit
 * canvases take the same path through addTexture, which returns a texture already cached under the
 * same key instead of making a new one.
 */
#include "tests/support/staff_sheet/staff_test_sheet.h"

#include "platform/stage/animation.h"
#include "platform/stage/director.h"
#include "platform/stage/image.h"
#include "platform/stage/sprite_frame_cache.h"
#include "platform/stage/texture_cache.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace staffsheet {

namespace {

const std::string kSheetTexture = "staff_test_sheet.png";
constexpr int kSheetSide = 512;

struct Canvas {
    int width;
    int height;
    // The buffer's size depends on width and height, which are declared first and so are set
    // before it: four RGBA bytes a pixel, all zero (transparent) at the start.
    std::vector<std::uint8_t> pixels =
        std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 4, 0);

    void put(int x, int y, std::uint8_t alpha)
    {
        // Points outside the canvas are dropped, so a box that runs past an edge is clipped
        // instead of written out of range.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        std::uint8_t* pixel = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
        // Every drawn pixel has the same ink colour; only the alpha tells the outline (255) from
        // the fill (90).
        pixel[0] = 20;
        pixel[1] = 24;
        pixel[2] = 60;
        pixel[3] = alpha;
    }

    // A box outlined in ink and filled lightly, so that every glyph shows where it lies.
    void box(int left, int top, int boxWidth, int boxHeight)
    {
        for (int y = top; y < top + boxHeight; ++y) {
            for (int x = left; x < left + boxWidth; ++x) {
                // Only the border rows and columns get full ink; for example, a 3 x 3 box has
                // eight edge pixels and one fill pixel in the middle.
                const bool edge =
                    x == left || y == top || x == left + boxWidth - 1 || y == top + boxHeight - 1;
                put(x, y, edge ? 255 : 90);
            }
        }
    }
};

stage::Texture2D* addTexture(const Canvas& canvas, const std::string& key)
{
    auto* textures = stage::Director::getInstance()->getTextureCache();
    // A texture already under this key is returned as it is, so a second install() keeps the first
    // upload for that key and draws nothing new into the cache.
    if (stage::Texture2D* made = textures->getTextureForKey(key))
        return made;
    stage::RefPtr<stage::Image> image = stage::makeRef<stage::Image>();
    image->initWithRawData(canvas.pixels, canvas.width, canvas.height);
    return textures->addImage(image.get(), key);
}

}  // namespace

const std::map<std::string, stage::Size>& frameSizes()
{
    // Built once on the first call. As a map it iterates in name order, and that order fixes where
    // install() places each frame.
    static const std::map<std::string, stage::Size> sizes = [] {
        std::map<std::string, stage::Size> made;
        const auto add = [&](const std::string& name, float width, float height) {
            made["Piano/Staff/" + name] = stage::Size(width, height);
        };
        add("line_horizontal.png", 40, 4);
        add("line_vertical.png", 3, 60);
        add("line_terminated.png", 8, 60);
        add("clef_treble.png", 40, 100);
        add("clef_bass.png", 40, 50);
        add("brace.png", 20, 200);
        add("note_01.png", 24, 18);
        for (const char* name : {"note_02.png", "note_03.png", "note_04.png", "note_05.png", "note_06.png"})
            add(name, 22, 70);
        add("8va.png", 30, 20);
        add("8vb.png", 30, 20);
        add("8valine1.png", 4, 10);
        add("8valine2.png", 15, 2);
        add("line_left.png", 20, 10);
        for (const char* name : {"arc_01.png", "arc_02.png", "arc_03.png", "arc_05.png"})
            add(name, 100, 20);
        for (int rest = 1; rest <= 7; ++rest)
            add("rest_0" + std::to_string(rest) + ".png", 16, 40);
        add("dot.png", 6, 6);
        for (int hook = 1; hook <= 5; ++hook)
            add("hook_0" + std::to_string(hook) + ".png", 14, 40);
        add("line_beam.png", 200, 8);
        for (const char* name : {"accidental_sharp.png", "accidental_flat.png", "accidental_natural.png"})
            add(name, 14, 40);
        add("sign13.png", 100, 20);
        add("free.png", 20, 20);
        add("tenuto.png", 16, 4);
        for (int level = 1; level <= 8; ++level)
            add("strength_0" + std::to_string(level) + ".png", 30, 20);
        // This name lies outside the Piano/Staff/ prefix, so it is added directly.
        made["Drum/DrumsStaffSign/sign03.png"] = stage::Size(16, 12);
        return made;
    }();
    return sizes;
}

void install()
{
    Canvas sheet{kSheetSide, kSheetSide};
    auto* frames = stage::SpriteFrameCache::getInstance();
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    std::vector<std::pair<std::string, stage::Rect>> placed;
    for (const auto& [name, size] : frameSizes()) {
        const int width = static_cast<int>(size.width);
        const int height = static_cast<int>(size.height);
        // A frame that would pass the right edge starts a new row one pixel below the tallest
        // frame of the current row; for example, at x 480 a 40-wide frame moves to x 0.
        if (x + width > kSheetSide) {
            x = 0;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        sheet.box(x, y, width, height);
        placed.emplace_back(name, stage::Rect(float(x), float(y), size.width, size.height));
        // One-pixel gaps between frames and between rows keep neighbouring boxes from touching.
        x += width + 1;
        rowHeight = std::max(rowHeight, height);
    }
    // The sheet is uploaded only after every box is drawn, and the frames are made only
    // afterwards, from the texture's key.
    addTexture(sheet, kSheetTexture);
    for (const auto& [name, rect] : placed)
        frames->addSpriteFrame(stage::SpriteFrame::create(kSheetTexture, rect), name);

    // Digits: ten cells of 24 x 30 side by side, each a box with as many bars as its digit.
    for (const char* texture : {"Piano/num_staff_bar.png", "Piano/num_staff_big.png", "Piano/sign/num.png",
                                "Piano/num_staff_little.png"}) {
        Canvas digits{240, 30};
        for (int digit = 0; digit < 10; ++digit) {
            // Digit d gets d one-pixel bars, 2 pixels apart, starting 2 pixels into its cell; for
            // example, digit 3 has bars at x 74, 76 and 78 in the cell 72 to 95, and digit 0 is a
            // bare box.
            digits.box(digit * 24, 0, 24, 30);
            for (int bar = 0; bar < digit; ++bar)
                digits.box(digit * 24 + 2 + bar * 2, 4, 1, 22);
        }
        addTexture(digits, texture);
    }
}

}  // namespace staffsheet
