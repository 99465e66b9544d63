// Text: a widget that shows one text in a TrueType font, at the text's size unless given a
// text area. Touches are off unless switched on.
#pragma once

#include <string>

#include "platform/stage/label.h"
#include "platform/stage/ui_widget.h"

namespace stage::ui {

class Text : public Widget {
public:
    Text();
    static Text* create();
    static Text* create(const std::string& text, const std::string& fontName, float fontSize);
    bool init() override;
    bool init(const std::string& text, const std::string& fontName, float fontSize);
    std::string getDescription() const override;

    // Text
    const std::string& getString() const { return text_; }
    void setString(const std::string& text);
    // Characters (UTF-8 code points).
    std::size_t getStringLength() const;

    // Font
    const std::string& getFontName() const { return fontName_; }
    void setFontName(const std::string& name);
    float getFontSize() const { return fontSize_; }
    void setFontSize(float size);
    const Color4B& getTextColor() const { return textColor_; }
    void setTextColor(const Color4B& color) { textColor_ = color; }
    // Zero: the text's own size.
    const Size& getTextAreaSize() const { return textAreaSize_; }
    void setTextAreaSize(const Size& size);
    // Alignment of the text within its area.
    TextHAlignment getTextHorizontalAlignment() const { return hAlignment_; }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const { return vAlignment_; }
    void setTextVerticalAlignment(TextVAlignment alignment);
    // The label that draws the text (null while the text is empty).
    Label* getVirtualRenderer() const { return label_.get(); }

    void draw(Renderer& renderer, const AffineTransform& transform) override;

protected:
    Size getNaturalSize() const override;

private:
    void refreshLabel();

    std::string text_;
    std::string fontName_;
    float fontSize_ = 20;
    Color4B textColor_{255, 255, 255, 255};
    Size textAreaSize_;
    TextHAlignment hAlignment_ = TextHAlignment::LEFT;
    TextVAlignment vAlignment_ = TextVAlignment::TOP;
    RefPtr<Label> label_;
};

}  // namespace stage::ui
