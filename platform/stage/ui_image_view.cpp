/*
 * Shows one picture through a sprite built from it. loadTexture replaces both and refreshes the
 * content size, which follows the sprite's size, and draw hands that sprite to drawPicture.
 */
#include "platform/stage/ui_image_view.h"

namespace stage::ui {

ImageView::ImageView()
{
    ignoreContentAdaptWithSize(true);
}

ImageView* ImageView::create()
{
    return createObject<ImageView>();
}

ImageView* ImageView::create(const std::string& name, TextureResType type)
{
    return createObject<ImageView>(name, type);
}

bool ImageView::init()
{
    // Touch is not switched on here, unlike Button and CheckBox.
    return Widget::init();
}

bool ImageView::init(const std::string& name, TextureResType type)
{
    // If the base init fails, the picture is not loaded and creation fails.
    if (!init())
        return false;
    loadTexture(name, type);
    return true;
}

std::string ImageView::getDescription() const
{
    std::string text = describeAs("ImageView");
    if (!picture_.empty())
        text += " image=" + picture_.name;
    describeState(text);
    return text;
}

void ImageView::loadTexture(const std::string& name, TextureResType type)
{
    picture_ = Picture{name, type};
    sprite_ = makePictureSprite(picture_);
    updateContentSize();
}

void ImageView::draw(Renderer& renderer, const AffineTransform& transform)
{
    drawPicture(sprite_.get(), renderer, transform);
}

}  // namespace stage::ui
