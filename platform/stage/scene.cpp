#include "platform/stage/scene.h"

#include "platform/stage/director.h"
#include "platform/stage/layer.h"

namespace stage {

Scene::Scene()
{
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

Scene* Scene::create()
{
    return createObject<Scene>();
}

bool Scene::init()
{
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Scene::getDescription() const
{
    return describeAs("Scene");
}

Layer::Layer()
{
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

Layer* Layer::create()
{
    return createObject<Layer>();
}

bool Layer::init()
{
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const
{
    return describeAs("Layer");
}

}  // namespace stage
