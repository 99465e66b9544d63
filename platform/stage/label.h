// Label: text on the screen. Either TrueType text (a font file and pixel size, colour,
// alignment within optional dimensions, line breaks at new lines and within the width), or
// a character map: glyphs cut from a picture in cells of item width x height, the first cell
// being startCharMap (a picture file that cannot be read gives a labelled placeholder box of
// the text's size). Measured at once (getContentSize is right after every setter) and
// drawn by the software renderer in both back ends.
#pragma once

#include <string>

#include "platform/stage/internal/text_layout.h"
#include "platform/stage/node.h"
#include "platform/stage/texture2d.h"

namespace stage {

struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12;
};

class Label : public Node {
public:
    Label();
    static Label* create();
    // A font file that cannot be found is replaced by the fallback CJK font (logged).
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& config, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    // System fonts are the fallback font here; the name is kept.
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // Null (logged) when an item side is not positive. A picture that cannot be read is logged
    // and shows a placeholder box of the text's size.
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                    int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    bool init() override;
    bool initWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                     const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);
    bool initWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    // Text
    const std::string& getString() const { return text_; }
    virtual void setString(const std::string& text);
    int getStringNumLines() const;
    bool isCharMap() const { return isCharMap_; }

    // Font
    const TTFConfig& getTTFConfig() const { return config_; }
    void setTTFConfig(const TTFConfig& config);
    float getSystemFontSize() const { return config_.fontSize; }
    void setSystemFontSize(float fontSize);
    const std::string& getSystemFontName() const { return systemFontName_; }
    void setSystemFontName(const std::string& fontName) { systemFontName_ = fontName; }

    // Colour (TrueType text; the node colour tints both kinds)
    const Color4B& getTextColor() const { return textColor_; }
    void setTextColor(const Color4B& color);
    // Effects are kept for the screens that ask; they are not drawn.
    void enableOutline(const Color4B& color, int outlineSize = -1);
    void enableShadow(const Color4B& color = {0, 0, 0, 255}, const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    void disableEffect();
    bool isOutlineEnabled() const { return outlineSize_ > 0; }
    bool isShadowEnabled() const { return shadowEnabled_; }

    // Layout. Dimensions zero: the text's own size; width only: lines break within it and the
    // height follows the text.
    const Size& getDimensions() const { return dimensions_; }
    void setDimensions(float width, float height);
    void setWidth(float width) { setDimensions(width, dimensions_.height); }
    void setHeight(float height) { setDimensions(dimensions_.width, height); }
    void setMaxLineWidth(float width) { setDimensions(width, dimensions_.height); }
    TextHAlignment getHorizontalAlignment() const { return hAlignment_; }
    void setHorizontalAlignment(TextHAlignment alignment);
    TextVAlignment getVerticalAlignment() const { return vAlignment_; }
    void setVerticalAlignment(TextVAlignment alignment);
    void setAlignment(TextHAlignment hAlignment) { setHorizontalAlignment(hAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);

    std::string getDescription() const override;
    void draw(Renderer& renderer, const AffineTransform& transform) override;

private:
    bool initWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap,
                         bool missingAllowed);
    void relayout();
    Size charMapTextSize() const;

    std::string text_;
    TTFConfig config_;
    std::string systemFontName_;
    Color4B textColor_{255, 255, 255, 255};
    Size dimensions_;
    TextHAlignment hAlignment_ = TextHAlignment::LEFT;
    TextVAlignment vAlignment_ = TextVAlignment::TOP;
    int outlineSize_ = 0;
    bool shadowEnabled_ = false;

    TTF_Font* font_ = nullptr;  // owned by the font cache
    TextLayout layout_;
    RefPtr<Texture2D> rendered_;  // TrueType text, made when first drawn after a change
    bool renderedIsCurrent_ = false;

    bool isCharMap_ = false;
    RefPtr<Texture2D> charMap_;  // null: the picture is missing
    RefPtr<Texture2D> placeholderLabel_;
    int itemWidth_ = 0;
    int itemHeight_ = 0;
    int startCharMap_ = 0;
};

// The engine's older TrueType label: made from a text, a font file (or a font name, which falls
// back quietly to the CJK font), a size, dimensions and alignment (centred, top by default).
class LabelTTF : public Label {
public:
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size::ZERO,
                            TextHAlignment hAlignment = TextHAlignment::CENTER,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
};

}  // namespace stage
