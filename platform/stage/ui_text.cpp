#include "platform/stage/ui_text.h"

namespace stage::ui {

Text::Text() { ignoreContentAdaptWithSize(true); }

Text* Text::create() { return createObject<Text>(); }

Text* Text::create(const std::string& text, const std::string& fontName, float fontSize) {
  return createObject<Text>(text, fontName, fontSize);
}

bool Text::init() { return Widget::init(); }

bool Text::init(const std::string& text, const std::string& fontName, float fontSize) {
  if (!init()) return false;
  fontName_ = fontName;
  fontSize_ = fontSize;
  setString(text);
  return true;
}

std::string Text::getDescription() const {
  std::string text = describeAs("Text") + " \"" + text_ + "\"";
  describeState(text);
  return text;
}

Size Text::getNaturalSize() const { return textAreaSize_; }

void Text::setString(const std::string& text) {
  text_ = text;
  updateContentSize();
}

std::size_t Text::getStringLength() const {
  std::size_t count = 0;
  for (const char byte : text_) {
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
  }
  return count;
}

void Text::setFontName(const std::string& name) {
  fontName_ = name;
  updateContentSize();
}

void Text::setFontSize(float size) {
  fontSize_ = size;
  updateContentSize();
}

void Text::setTextAreaSize(const Size& size) {
  textAreaSize_ = size;
  updateContentSize();
}

}  // namespace stage::ui
