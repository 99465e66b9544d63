// The crop frame of the picture editor: four edges that stretch and four corners that keep
// their size, around a square given by its centre and a size factor (half side 285 at 1.0).
// The node stays at (0, 0) in the editor's panel, so its coordinates are the panel's.
#pragma once

#include <array>

#include "platform/stage/node.h"
#include "platform/stage/sprite.h"

class KVPTailorBox : public stage::Node {
public:
    static constexpr float kBaseHalfSide = 285;

    static KVPTailorBox* create();
    KVPTailorBox() = default;
    bool init() override;

    void setCenter(float x, float y);
    const stage::Vec2& getCenter() const { return m_center; }
    // The edges stretch by factor; the corners keep their size.
    void setFactor(float factor);
    float getFactor() const { return m_scale; }
    float getHalfSide() const { return m_halfSide; }
    const stage::Rect& getFrameRect() const { return m_rect; }
    // Corners in the order top-left, top-right, bottom-right, bottom-left.
    const stage::Sprite* corner(int index) const { return corners_.at(static_cast<std::size_t>(index)); }

private:
    void layoutFrame();

    float m_scale = 1;
    float m_halfSide = kBaseHalfSide;
    std::array<stage::Sprite*, 4> edges_{};    // left, top, right, bottom
    std::array<stage::Sprite*, 4> corners_{};  // top-left, top-right, bottom-right, bottom-left
    stage::Vec2 m_center;
    stage::Rect m_rect;
};
