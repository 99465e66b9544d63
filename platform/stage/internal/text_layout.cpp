/*
 * Turns a string into lines of TrueType text and paints them into an alpha-only texture. FontCache
 * keeps one SDL_ttf font per path and pixel size, falling back to a fixed font path when a file
 * cannot be opened. layoutText splits the text at new lines and, given a width, wraps each
 * paragraph through wrapParagraph; it then measures every line. renderText draws each line white
 * with SDL_ttf and keeps only its alpha in a coverage grid the size of the box. The layout must
 * come from the same font renderText is given, since its line widths and line height place the
 * lines.
 */
#include "platform/stage/internal/text_layout.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/os/text_encoding.h"
#include "platform/os/text_tools.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/log.h"

namespace stage {
namespace {

// Pixel width of text in this font. It is 0 for empty text or when SDL_ttf cannot measure, so
// callers never see an error value.
int measure(TTF_Font* font, const std::string& text)
{
    int width = 0;
    int height = 0;
    if (text.empty() || TTF_SizeUTF8(font, text.c_str(), &width, &height) != 0)
        return 0;
    return width;
}

// Ideographs, kana, hangul and full-width forms may break on either side.
bool isWide(const std::string& codePoint)
{
    // Any code point of three or more UTF-8 bytes counts as wide, so every character from U+0800
    // up allows a break before and after it.
    return codePoint.size() >= 3;
}

void wrapParagraph(TTF_Font* font, const std::string& paragraph, float maxWidth,
                   std::vector<std::string>& lines)
{
    std::string current;
    std::size_t lastBreak = 0;  // bytes of current before which a break may go; 0 = none
    for (std::size_t index = 0; index < paragraph.size();) {
        const std::string codePoint = paragraph.substr(index, os::utf8CharacterLength(paragraph, index));
        index += codePoint.size();
        if (isWide(codePoint) && !current.empty())
            lastBreak = current.size();
        // A space never forces a break: it joins the line, becomes the break point, and is trimmed
        // if the line is cut there. Example: with room for "ab c" but not "ab cd", at 'd' current
        // is "ab c" with lastBreak 3, so "ab" is emitted and current keeps "c" before 'd' is
        // appended.
        if (!current.empty() && codePoint != " " && float(measure(font, current + codePoint)) > maxWidth) {
            // What follows the last break holds no space: a space moves the break behind it.
            if (lastBreak > 0) {
                lines.emplace_back(os::trimmedEnd(std::string_view(current).substr(0, lastBreak), " "));
                current.erase(0, lastBreak);
            } else {
                // There is no break point on the line, so all of it is emitted and the new code
                // point starts the next line. A single word or code point wider than maxWidth
                // therefore stays on one over-wide line.
                lines.emplace_back(os::trimmedEnd(current, " "));
                current.clear();
            }
            lastBreak = 0;
        }
        current += codePoint;
        if (codePoint == " " || isWide(codePoint))
            lastBreak = current.size();
    }
    // The remainder is always emitted, so an empty paragraph still yields one empty line.
    lines.emplace_back(os::trimmedEnd(current, " "));
}

}  // namespace

FontCache& FontCache::getInstance()
{
    static FontCache instance;
    return instance;
}

FontCache::FontCache()
{
    // The cache is ready when SDL_ttf was already initialised or initialises now. When it is not
    // ready, getFont always returns null.
    ready_ = TTF_WasInit() > 0 || TTF_Init() == 0;
    if (!ready_)
        log("stage: fonts unavailable: %s", TTF_GetError());
}

FontCache::~FontCache()
{
    // Fonts are closed first, while SDL_ttf is still initialised.
    for (auto& [key, font] : fonts_) {
        if (font)
            TTF_CloseFont(font);
    }
    if (ready_)
        TTF_Quit();
}

TTF_Font* FontCache::open(const std::string& path, int pixelSize)
{
    const auto key = std::make_pair(path, pixelSize);
    const auto found = fonts_.find(key);
    if (found != fonts_.end())
        return found->second;
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    // A failed open is cached as null too, so a missing or broken path is tried once per size and
    // then answered from the map.
    fonts_[key] = font;
    return font;
}

TTF_Font* FontCache::getFont(const std::string& fontFile, int pixelSize)
{
    if (!ready_)
        return nullptr;
    // Sizes below 1 become 1. For example, a font size of 0.4 rounded to 0 by a caller opens at 1
    // pixel.
    pixelSize = std::max(1, pixelSize);
    FileUtils* files = FileUtils::getInstance();
    if (!fontFile.empty() && files->isFileExist(fontFile)) {
        if (TTF_Font* font = open(files->fullPathForFilename(fontFile), pixelSize))
            return font;
    }
    // Names already reported. Because the set is static, each missing name is logged once for the
    // whole process, whatever its pixel size. Empty names fall back silently.
    static std::set<std::string> reported;
    if (!fontFile.empty() && reported.insert(fontFile).second)
        log("stage: font \"%s\" not found; using %s", fontFile.c_str(), kFallbackFontPath);
    return open(kFallbackFontPath, pixelSize);
}

TextLayout layoutText(TTF_Font* font, const std::string& text, float maxWidth)
{
    TextLayout layout;
    if (!font)
        return layout;
    std::size_t start = 0;
    while (true) {
        // Each '\n' closes a paragraph, so "a\n" gives the lines "a" and "". Empty text gives one
        // empty line of lineHeight.
        const std::size_t end = text.find('\n', start);
        const std::string paragraph =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (maxWidth > 0) {
            wrapParagraph(font, paragraph, maxWidth, layout.lines);
        } else {
            layout.lines.push_back(paragraph);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The line skip is SDL_ttf's baseline-to-baseline distance. size.height is this value times
    // the line count, with no extra spacing.
    layout.lineHeight = TTF_FontLineSkip(font);
    int widest = 0;
    for (const std::string& line : layout.lines) {
        layout.lineWidths.push_back(measure(font, line));
        widest = std::max(widest, layout.lineWidths.back());
    }
    layout.size = Size(float(widest), float(layout.lineHeight) * float(layout.lines.size()));
    return layout;
}

RefPtr<Texture2D> renderText(TTF_Font* font, const TextLayout& layout, const Size& box,
                             TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    // A box is used only when both sides are positive; otherwise the texture takes the layout's
    // own size.
    const Size area = box.width > 0 && box.height > 0 ? box : layout.size;
    const int width = int(std::ceil(area.width));
    const int height = int(std::ceil(area.height));
    if (!font || width <= 0 || height <= 0)
        return {};
    std::vector<std::uint8_t> coverage(std::size_t(width) * std::size_t(height), 0);
    const int textHeight = int(layout.size.height);
    int top = 0;
    // Vertical offset of the first line. Box height 100 and text height 60 give top 20 for CENTER
    // and 40 for BOTTOM. Text taller than the box gets a negative top, and its rows outside the
    // box are clipped below.
    if (vAlignment == TextVAlignment::CENTER)
        top = (height - textHeight) / 2;
    if (vAlignment == TextVAlignment::BOTTOM)
        top = height - textHeight;
    for (std::size_t index = 0; index < layout.lines.size(); ++index) {
        // Empty lines draw nothing but keep their slot, since each line's top comes from its
        // index.
        if (layout.lines[index].empty())
            continue;
        std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rendered(
            TTF_RenderUTF8_Blended(font, layout.lines[index].c_str(), SDL_Color{255, 255, 255, 255}),
            SDL_FreeSurface);
        if (!rendered)
            continue;
        std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> argb(
            SDL_ConvertSurfaceFormat(rendered.get(), SDL_PIXELFORMAT_ARGB8888, 0), SDL_FreeSurface);
        if (!argb)
            continue;
        int left = 0;
        if (hAlignment == TextHAlignment::CENTER)
            left = (width - layout.lineWidths[index]) / 2;
        if (hAlignment == TextHAlignment::RIGHT)
            left = width - layout.lineWidths[index];
        const int lineTop = top + int(index) * layout.lineHeight;
        for (int y = 0; y < argb->h; ++y) {
            const int targetY = lineTop + y;
            if (targetY < 0 || targetY >= height)
                continue;
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(argb->pixels) + std::ptrdiff_t(y) * argb->pitch);
            for (int x = 0; x < argb->w; ++x) {
                const int targetX = left + x;
                if (targetX < 0 || targetX >= width)
                    continue;
                std::uint8_t& cell =
                    coverage[std::size_t(targetY) * std::size_t(width) + std::size_t(targetX)];
                // Lines are rendered white, so only the alpha byte of each ARGB pixel is kept.
                // Where glyph boxes of neighbouring lines overlap, the stronger coverage wins.
                cell = std::max(cell, std::uint8_t(row[x] >> 24));
            }
        }
    }
    RefPtr<Texture2D> texture = makeRef<Texture2D>();
    // The A8 texture carries only coverage, and the colour comes from a tint at draw time. The
    // result is null when the texture does not accept the data.
    if (!texture->initWithData(coverage.data(), coverage.size(), Texture2D::PixelFormat::A8, width, height,
                               area))
        return {};
    return texture;
}

}  // namespace stage
