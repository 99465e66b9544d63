/*
 * Keeps a count that starts at one: retain raises it, release lowers it and deletes the object at
 * zero, and autorelease hands one release to the single static pool. The pool's clear() drains a
 * swapped-out copy of its list, so objects autoreleased during the drain wait for the next one.
 */
#include "platform/stage/ref.h"

#include <algorithm>

#include "platform/stage/log.h"

namespace stage {

Ref::~Ref() = default;

void Ref::retain()
{
    ++referenceCount_;
}

void Ref::release()
{
    if (referenceCount_ == 0) {
        log("stage: release of an object that has no references left");
        return;
    }
    if (--referenceCount_ == 0)
        delete this;
}

// The token is made on first request and the object holds its only strong reference, so every weak
// copy expires when the destructor destroys the member.
std::weak_ptr<const void> Ref::getAliveToken() const
{
    if (!aliveToken_)
        aliveToken_ = std::make_shared<char>(0);
    return aliveToken_;
}

Ref* Ref::autorelease()
{
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

AutoreleasePool* AutoreleasePool::getInstance()
{
    static AutoreleasePool pool;
    return &pool;
}

void AutoreleasePool::addObject(Ref* object)
{
    objects_.push_back(object);
}

void AutoreleasePool::clear()
{
    std::vector<Ref*> draining;
    draining.swap(objects_);
    for (Ref* object : draining)
        object->release();
}

bool AutoreleasePool::contains(const Ref* object) const
{
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace stage
