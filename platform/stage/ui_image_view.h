// ImageView: a widget that shows one picture, at the picture's size unless told otherwise.
#pragma once

#include <string>

#include "platform/stage/ui_widget.h"

namespace stage::ui {

class ImageView : public Widget {
 public:
  ImageView();
  static ImageView* create();
  static ImageView* create(const std::string& name, TextureResType type = TextureResType::LOCAL);
  bool init() override;
  bool init(const std::string& name, TextureResType type);
  std::string getDescription() const override;

  // Picture
  void loadTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
  const Picture& getPicture() const { return picture_; }
  // Nine-slice stretching, kept for the look.
  bool isScale9Enabled() const { return scale9Enabled_; }
  void setScale9Enabled(bool enabled) { scale9Enabled_ = enabled; }
  const Rect& getCapInsets() const { return capInsets_; }
  void setCapInsets(const Rect& insets) { capInsets_ = insets; }

 private:
  Picture picture_;
  bool scale9Enabled_ = false;
  Rect capInsets_;
};

}  // namespace stage::ui
