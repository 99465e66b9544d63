#include "platform/stage/ui_layout.h"

namespace stage::ui {

Layout::Layout() { setAnchorPoint(Vec2::ZERO); }

Layout* Layout::create() { return createObject<Layout>(); }

std::string Layout::getDescription() const {
  std::string text = describeAs("Layout");
  describeLayout(text);
  describeState(text);
  return text;
}

void Layout::describeLayout(std::string& text) const {
  if (!backGroundImage_.empty()) text += " image=" + backGroundImage_.name;
  if (clippingEnabled_) text += " clipping";
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType type) {
  backGroundImage_ = Picture{fileName, type};
}

}  // namespace stage::ui
