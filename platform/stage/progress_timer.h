// ProgressTimer: shows part of a sprite by a percentage, either as a bar growing from the
// midpoint along the bar change rate, or radially, clockwise from twelve o'clock around the
// midpoint (counter-clockwise reversed).
#pragma once

#include "platform/stage/node.h"
#include "platform/stage/sprite.h"

namespace stage {

class ProgressTimer : public Node {
public:
    enum class Type { RADIAL, BAR };

    ProgressTimer();
    static ProgressTimer* create(Sprite* sprite);  // null for a null sprite
    bool init(Sprite* sprite);

    // Sprite: its picture, colour and opacity are shown; the timer takes its content size.
    Sprite* getSprite() const { return sprite_.get(); }
    void setSprite(Sprite* sprite);
    Type getType() const { return type_; }
    void setType(Type type) { type_ = type; }
    float getPercentage() const { return percentage_; }
    void setPercentage(float percentage);  // Clamps to 0..100.
    bool isReverseDirection() const { return reverse_; }
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    // Unit coordinates of the sprite; clamps to 0..1.
    const Vec2& getMidpoint() const { return midpoint_; }
    void setMidpoint(const Vec2& midpoint);
    // Bar only: 1 on an axis lets the bar grow along it, 0 keeps it whole on that axis.
    const Vec2& getBarChangeRate() const { return barChangeRate_; }
    void setBarChangeRate(const Vec2& rate) { barChangeRate_ = rate; }

    std::string getDescription() const override;
    void draw(Renderer& renderer, const AffineTransform& transform) override;

private:
    Rect barRegion() const;

    RefPtr<Sprite> sprite_;
    Type type_ = Type::RADIAL;
    float percentage_ = 0;
    bool reverse_ = false;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 barChangeRate_{1, 1};
};

}  // namespace stage
