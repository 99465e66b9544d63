/*
 * Draws part of a sprite as a progress display: either a BAR crop around midpoint_, or a radial
 * sweep clipped through the renderer's mask. The sprite is drawn through drawRegion in unit
 * coordinates, where 0..1 is the whole picture. percentage_ and midpoint_ are clamped when set.
 */
#include "platform/stage/progress_timer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/stage/renderer.h"

namespace stage {

ProgressTimer::ProgressTimer() = default;

ProgressTimer* ProgressTimer::create(Sprite* sprite)
{
    // A null sprite gives no timer.
    return sprite ? createObject<ProgressTimer>(sprite) : nullptr;
}

bool ProgressTimer::init(Sprite* sprite)
{
    if (!Node::init())
        return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite)
{
    sprite_ = sprite;
    // The content size comes from the sprite, or is zero without one; the radial sweep is sized
    // from it.
    setContentSize(sprite ? sprite->getContentSize() : Size::ZERO);
}

void ProgressTimer::setPercentage(float percentage)
{
    percentage_ = std::clamp(percentage, 0.0f, 100.0f);
}

void ProgressTimer::setMidpoint(const Vec2& midpoint)
{
    midpoint_ = Vec2(std::clamp(midpoint.x, 0.0f, 1.0f), std::clamp(midpoint.y, 0.0f, 1.0f));
}

std::string ProgressTimer::getDescription() const
{
    return describeAs("ProgressTimer") + " " + std::to_string(int(std::lround(percentage_))) + "%";
}

Rect ProgressTimer::barRegion() const
{
    const float alpha = percentage_ / 100.0f;
    // Half the shown size on each axis: whole where the rate is 0, alpha where it is 1.
    const Vec2 half((1 - barChangeRate_.x + alpha * barChangeRate_.x) / 2,
                    (1 - barChangeRate_.y + alpha * barChangeRate_.y) / 2);
    // With midpoint (0, 0.5), rate (1, 0) and 40%, half is (0.2, 0.5) and x runs from −0.2 to 0.2.
    // keepInside slides it to 0..0.4, so the bar grows from the left edge at full height.
    Vec2 low = midpoint_ - half;
    Vec2 high = midpoint_ + half;
    const auto keepInside = [](float& from, float& to) {
        if (from < 0) {
            to -= from;
            from = 0;
        }
        if (to > 1) {
            from -= to - 1;
            to = 1;
        }
    };
    keepInside(low.x, high.x);
    keepInside(low.y, high.y);
    return {low, Size(high.x - low.x, high.y - low.y)};
}

// The sprite is no child: its own colour and opacity are what it shows.
void ProgressTimer::draw(Renderer& renderer, const AffineTransform& transform)
{
    if (!sprite_ || percentage_ <= 0)
        return;
    if (type_ == Type::BAR) {
        sprite_->drawRegion(renderer, transform, barRegion());
        return;
    }
    // A full sweep is drawn whole, without a mask.
    if (percentage_ >= 100) {
        sprite_->drawRegion(renderer, transform, Rect(0, 0, 1, 1));
        return;
    }
    // The swept sector as a fan of triangles, far larger than the picture, marks a mask.
    const Size& size = getContentSize();
    const Vec2 centre(midpoint_.x * size.width, midpoint_.y * size.height);
    // reach is longer than any distance inside the content, so the fan's outer edge lies beyond
    // the picture.
    const float reach = 2 * (size.width + size.height);
    const double sweep = 2 * std::numbers::pi * percentage_ / 100.0;
    // Each triangle spans at most π/8; 25% sweeps π/2 in four triangles.
    const int steps = std::max(1, int(std::ceil(sweep / (std::numbers::pi / 8))));
    const auto at = [&](double angle) {
        // Angle 0 points up (y from cos) and grows towards +x, clockwise with y up; reverse_
        // mirrors the sweep.
        const double turned = reverse_ ? -angle : angle;
        return Vec2(centre.x + reach * float(std::sin(turned)), centre.y + reach * float(std::cos(turned)));
    };
    // The fan is drawn between beginMask and applyMask, and the sprite after applyMask, so the fan
    // limits what shows of the sprite.
    renderer.beginMask(1.0f);
    for (int step = 0; step < steps; ++step) {
        renderer.fillTriangle(centre, at(sweep * step / steps), at(sweep * (step + 1) / steps), transform,
                              Color4F{});
    }
    renderer.applyMask(false);
    sprite_->drawRegion(renderer, transform, Rect(0, 0, 1, 1));
    renderer.endMask();
}

}  // namespace stage
