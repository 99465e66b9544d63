/*
 * Builds and places the crop frame's eight sprites around a square given by a centre and a size
 * factor. Every setter ends in layoutFrame, which recomputes the half side and the frame rectangle
 * and moves each sprite to its place.
 */
#include "profiles/kvp_tailor_box.h"

namespace {

const std::string kEdgePicture = "passport/image/login/uploadHeadPortrait/line.png";
const std::string kCornerPicture = "passport/image/login/uploadHeadPortrait/zoom.png";

}  // namespace

KVPTailorBox* KVPTailorBox::create()
{
    return stage::createObject<KVPTailorBox>();
}

bool KVPTailorBox::init()
{
    if (!Node::init())
        return false;
    // The left and right edges turn 90 degrees, so their stretched X runs vertically; each corner
    // turns to face its own corner.
    static constexpr float kEdgeRotation[4] = {90, 0, 90, 0};
    static constexpr float kCornerRotation[4] = {-90, 0, 90, 180};
    for (std::size_t at = 0; at < 4; ++at) {
        edges_[at] = stage::Sprite::create(kEdgePicture);
        edges_[at]->setRotation(kEdgeRotation[at]);
        addChild(edges_[at]);
        corners_[at] = stage::Sprite::create(kCornerPicture);
        corners_[at]->setRotation(kCornerRotation[at]);
        addChild(corners_[at]);
    }
    layoutFrame();
    return true;
}

void KVPTailorBox::setCenter(float x, float y)
{
    m_center = stage::Vec2(x, y);
    layoutFrame();
}

void KVPTailorBox::setFactor(float factor)
{
    m_scale = factor;
    for (stage::Sprite* edge : edges_)
        edge->setScaleX(factor);
    layoutFrame();
}

void KVPTailorBox::layoutFrame()
{
    // A factor of 0.5 gives a half side of 142.5, so the frame spans 285 units around its centre.
    m_halfSide = kBaseHalfSide * m_scale;
    const float h = m_halfSide;
    const float x = m_center.x;
    const float y = m_center.y;
    m_rect = stage::Rect(x - h, y - h, 2 * h, 2 * h);
    edges_[0]->setPosition(x - h, y);
    edges_[1]->setPosition(x, y + h);
    edges_[2]->setPosition(x + h, y);
    edges_[3]->setPosition(x, y - h);
    corners_[0]->setPosition(x - h, y + h);
    corners_[1]->setPosition(x + h, y + h);
    corners_[2]->setPosition(x + h, y - h);
    corners_[3]->setPosition(x - h, y - h);
}
