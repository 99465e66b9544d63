// Text for labels and placeholder boxes: TrueType fonts opened once per file and size
// (SDL2_ttf, no display needed), lines broken at new lines and, within a width, between
// words or CJK characters, and the lines rendered into an alpha-only texture.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/stage/geometry.h"
#include "platform/stage/ref.h"
#include "platform/stage/texture2d.h"

typedef struct _TTF_Font TTF_Font;

namespace stage {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// The free CJK font that stands in for a font file that cannot be found.
inline constexpr const char* kFallbackFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

class FontCache {
public:
    static FontCache& getInstance();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font file (resource name or full path) at a pixel size; the fallback font (logged
    // once per name) when the file cannot be opened; null when neither opens.
    TTF_Font* getFont(const std::string& fontFile, int pixelSize);

private:
    FontCache();
    TTF_Font* open(const std::string& path, int pixelSize);

    bool ready_ = false;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
};

struct TextLayout {
    std::vector<std::string> lines;
    std::vector<int> lineWidths;
    int lineHeight = 0;
    Size size;  // widest line x lines x line height
};

// maxWidth 0 breaks lines at new lines only.
TextLayout layoutText(TTF_Font* font, const std::string& text, float maxWidth);
// The lines aligned in a box (box zero: the layout's own size); null for an empty box.
RefPtr<Texture2D> renderText(TTF_Font* font, const TextLayout& layout, const Size& box,
                             TextHAlignment hAlignment, TextVAlignment vAlignment);

}  // namespace stage
