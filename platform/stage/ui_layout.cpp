/*
 * Draws a panel's solid colour and background picture. When clipping is on, it wraps the ordinary
 * visit of itself and its children in a clip rectangle pushed on the renderer. describeLayout is
 * shared with subclasses such as the list view.
 */
#include "platform/stage/ui_layout.h"

#include "platform/stage/renderer.h"

namespace stage::ui {

Layout::Layout()
{
    // The anchor is at zero, so the position is the panel's bottom-left corner.
    setAnchorPoint(Vec2::ZERO);
}

Layout* Layout::create()
{
    return createObject<Layout>();
}

std::string Layout::getDescription() const
{
    std::string text = describeAs("Layout");
    describeLayout(text);
    describeState(text);
    return text;
}

void Layout::describeLayout(std::string& text) const
{
    if (!backGroundImage_.empty())
        text += " image=" + backGroundImage_.name;
    if (clippingEnabled_)
        text += " clipping";
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType type)
{
    backGroundImage_ = Picture{fileName, type};
    backGroundSprite_ = makePictureSprite(backGroundImage_);
}

void Layout::removeBackGroundImage()
{
    backGroundImage_ = Picture();
    backGroundSprite_ = nullptr;
}

void Layout::visit(Renderer& renderer, const AffineTransform& parentTransform)
{
    // When clipping is off or the panel is hidden, nothing is pushed and the visit is the plain
    // one.
    if (!clippingEnabled_ || !isVisible()) {
        Widget::visit(renderer, parentTransform);
        return;
    }
    const Size& size = getContentSize();
    // The rectangle is in the panel's own coordinates and carries its full transform, so the clip
    // follows position, scale and rotation. The push and pop pair around the visit.
    renderer.pushClipRect(Rect(0, 0, size.width, size.height),
                          parentTransform.concat(getNodeToParentTransform()));
    Widget::visit(renderer, parentTransform);
    renderer.popClipRect();
}

void Layout::draw(Renderer& renderer, const AffineTransform& transform)
{
    if (backGroundColorType_ == BackGroundColorType::SOLID) {
        const Size& size = getContentSize();
        const Color3B tint = getDisplayedColor();
        // Both opacities are scaled to 0..1 and multiplied; 128 with a displayed 255 gives about
        // 0.5.
        const float alpha = float(backGroundColorOpacity_) / 255 * float(getDisplayedOpacity()) / 255;
        // Each channel is the colour times the displayed tint; red 255 under a tint of 128 gives
        // about 0.5.
        const Color4F color{float(backGroundColor_.r) * float(tint.r) / (255.0f * 255.0f),
                            float(backGroundColor_.g) * float(tint.g) / (255.0f * 255.0f),
                            float(backGroundColor_.b) * float(tint.b) / (255.0f * 255.0f), alpha};
        renderer.fillConvexPolygon(
            {Vec2::ZERO, Vec2(size.width, 0), Vec2(size.width, size.height), Vec2(0, size.height)}, transform,
            color);
    }
    // Drawn after the colour, so the picture lies over it.
    drawPicture(backGroundSprite_.get(), renderer, transform);
}

}  // namespace stage::ui
