/*
 * Scene and Layer are nodes that take the director's window size in init(). Both ignore the anchor
 * point for positioning and set a middle anchor. Layer also owns an optional one-by-one touch
 * listener whose callbacks forward to its virtual touch handlers. Its swallow setting is stored on
 * the layer, so it outlives any one listener.
 */
#include "platform/stage/scene.h"

#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/event_listener.h"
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

void Layer::setTouchEnabled(bool enabled)
{
    // Returns at once when the state already matches, so a listener is built or removed only on a
    // real change.
    if (enabled == isTouchEnabled())
        return;
    if (!enabled) {
        // The listener is taken off the dispatcher before it is released, since its callbacks
        // capture this layer.
        getEventDispatcher()->removeEventListener(touchListener_.get());
        touchListener_.reset();
        return;
    }
    // A fresh listener is built on each enable and gets the stored swallow setting, so a
    // setSwallowsTouches call made while disabled still applies.
    touchListener_ = EventListenerTouchOneByOne::create();
    touchListener_->setSwallowTouches(swallowsTouches_);
    touchListener_->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    touchListener_->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    touchListener_->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    touchListener_->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener_.get(), this);
}

void Layer::setSwallowsTouches(bool swallows)
{
    swallowsTouches_ = swallows;
    if (touchListener_)
        touchListener_->setSwallowTouches(swallows);
}

bool Layer::onTouchBegan(Touch*, Event*)
{
    // The default accepts every touch, and the other three handlers do nothing, so a subclass
    // overrides only what it needs.
    return true;
}

void Layer::onTouchMoved(Touch*, Event*)
{
}

void Layer::onTouchEnded(Touch*, Event*)
{
}

void Layer::onTouchCancelled(Touch*, Event*)
{
}

}  // namespace stage
