#include "platform/stage/ui_button.h"

namespace stage::ui {

Button::Button() { ignoreContentAdaptWithSize(true); }

Button* Button::create() { return createObject<Button>(); }

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       TextureResType type) {
  return createObject<Button>(normal, pressed, disabled, type);
}

bool Button::init() {
  if (!Widget::init()) return false;
  setTouchEnabled(true);
  return true;
}

bool Button::init(const std::string& normal, const std::string& pressed, const std::string& disabled,
                  TextureResType type) {
  if (!init()) return false;
  loadTextures(normal, pressed, disabled, type);
  return true;
}

std::string Button::getDescription() const {
  std::string text = describeAs("Button");
  if (!getShownPicture().empty()) text += " image=" + getShownPicture().name;
  if (!titleText_.empty()) text += " title=\"" + titleText_ + "\"";
  describeState(text);
  return text;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type) {
  loadTextureNormal(normal, type);
  loadTexturePressed(pressed, type);
  loadTextureDisabled(disabled, type);
}

void Button::loadTextureNormal(const std::string& name, TextureResType type) {
  normal_ = Picture{name, type};
  updateContentSize();
}

void Button::loadTexturePressed(const std::string& name, TextureResType type) { pressed_ = Picture{name, type}; }

void Button::loadTextureDisabled(const std::string& name, TextureResType type) { disabled_ = Picture{name, type}; }

const Picture& Button::getShownPicture() const {
  if (look_ == Look::PRESSED && !pressed_.empty()) return pressed_;
  if (look_ == Look::DISABLED && !disabled_.empty()) return disabled_;
  return normal_;
}

void Button::onPressStateChangedToNormal() { look_ = Look::NORMAL; }

void Button::onPressStateChangedToPressed() { look_ = Look::PRESSED; }

void Button::onPressStateChangedToDisabled() { look_ = Look::DISABLED; }

}  // namespace stage::ui
