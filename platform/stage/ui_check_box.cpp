#include "platform/stage/ui_check_box.h"

namespace stage::ui {

CheckBox::CheckBox() { ignoreContentAdaptWithSize(true); }

CheckBox* CheckBox::create() { return createObject<CheckBox>(); }

bool CheckBox::init() {
  if (!Widget::init()) return false;
  setTouchEnabled(true);
  return true;
}

std::string CheckBox::getDescription() const {
  std::string text = describeAs("CheckBox");
  if (selected_) text += " selected";
  describeState(text);
  return text;
}

void CheckBox::loadTextures(const std::string& background, const std::string& backgroundSelected,
                            const std::string& cross, const std::string& backgroundDisabled,
                            const std::string& crossDisabled, TextureResType type) {
  background_ = Picture{background, type};
  backgroundSelected_ = Picture{backgroundSelected, type};
  cross_ = Picture{cross, type};
  backgroundDisabled_ = Picture{backgroundDisabled, type};
  crossDisabled_ = Picture{crossDisabled, type};
  updateContentSize();
}

void CheckBox::releaseUpEvent() {
  const RefPtr<CheckBox> keep(this);
  Widget::releaseUpEvent();
  selected_ = !selected_;
  if (eventCallback_) {
    const EventCallback callback = eventCallback_;
    callback(this, selected_ ? EventType::SELECTED : EventType::UNSELECTED);
  }
}

}  // namespace stage::ui
