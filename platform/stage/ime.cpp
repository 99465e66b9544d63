/*
 * Keeps at most one IMEDelegate attached to the process-wide dispatcher and routes typed text and
 * backspace to it. Attaching checks the newcomer's canAttachWithIME, detaches the current holder,
 * and only then sets attached_ and calls didAttachWithIME. Detaching mirrors this with
 * canDetachWithIME. The destructor clears attached_ so the dispatcher is not left pointing at a
 * destroyed delegate.
 */
#include "platform/stage/ime.h"

namespace stage {

IMEDelegate::~IMEDelegate()
{
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    if (dispatcher->attached_ == this)
        dispatcher->attached_ = nullptr;
}

bool IMEDelegate::attachWithIME()
{
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    if (dispatcher->attached_ == this)
        return true;
    if (!canAttachWithIME())
        return false;
    // If the current holder refuses to detach, it keeps the input and this delegate stays
    // unattached.
    if (dispatcher->attached_ && !dispatcher->attached_->detachWithIME())
        return false;
    dispatcher->attached_ = this;
    didAttachWithIME();
    return true;
}

bool IMEDelegate::detachWithIME()
{
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    if (dispatcher->attached_ != this)
        return false;
    if (!canDetachWithIME())
        return false;
    dispatcher->attached_ = nullptr;
    didDetachWithIME();
    return true;
}

bool IMEDelegate::isAttachedWithIME() const
{
    return IMEDispatcher::sharedDispatcher()->attached_ == this;
}

IMEDispatcher* IMEDispatcher::sharedDispatcher()
{
    static IMEDispatcher dispatcher;
    return &dispatcher;
}

void IMEDispatcher::dispatchInsertText(const char* text, std::size_t length)
{
    if (attached_ && text && length > 0)
        attached_->insertText(text, length);
}

void IMEDispatcher::dispatchDeleteBackward()
{
    if (attached_)
        attached_->deleteBackward();
}

}  // namespace stage
