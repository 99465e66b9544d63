/*
 * Keeps a process-wide list of observers, each holding a target, a name, a callback and an
 * optional sender, and delivers named posts to them synchronously. Observers are held by shared
 * pointer, so a post can walk a copy of the list and still see removal flags set by callbacks.
 * While a post runs, removal only flags entries. purgeRemoved erases flagged entries, and entries
 * whose target's alive token has expired, once the outermost post ends.
 */
#include "platform/stage/notification_center.h"

#include <algorithm>

#include "platform/stage/internal/scope_exit.h"
#include "platform/stage/log.h"

namespace stage {

String* String::create(const std::string& text)
{
    // The constructor is private, so create is the only way to make a String; the result is handed
    // out through autoreleased.
    std::unique_ptr<String> string(new String());
    string->text_ = text;
    return autoreleased(std::move(string));
}

namespace {
std::unique_ptr<NotificationCenter>& centreInstance()
{
    // A function-local static is built on the first getInstance. After destroyInstance, the next
    // call makes a fresh centre with no observers.
    static std::unique_ptr<NotificationCenter> instance;
    return instance;
}
}  // namespace

NotificationCenter* NotificationCenter::getInstance()
{
    auto& instance = centreInstance();
    if (!instance)
        instance.reset(new NotificationCenter());
    return instance.get();
}

void NotificationCenter::destroyInstance()
{
    centreInstance().reset();
}

void NotificationCenter::addObserver(Ref* target, NotificationCallback callback, const std::string& name,
                                     Ref* sender)
{
    if (!target || !callback) {
        log("stage: addObserver for \"%s\" needs a target and a callback", name.c_str());
        return;
    }
    // A live, unremoved entry for the same target and name blocks the new one. sender is not
    // compared, so a second registration with a different sender or callback is dropped.
    for (const auto& observer : observers_) {
        if (!observer->removed && observer->target == target && observer->name == name &&
            !observer->alive.expired()) {
            return;
        }
    }
    auto observer = std::make_shared<Observer>();
    observer->target = target;
    observer->alive = target->getAliveToken();
    observer->callback = std::move(callback);
    observer->name = name;
    observer->sender = sender;
    if (sender)
        observer->senderAlive = sender->getAliveToken();
    observers_.push_back(std::move(observer));
}

void NotificationCenter::removeObserver(Ref* target, const std::string& name)
{
    for (auto& observer : observers_) {
        if (observer->target == target && observer->name == name)
            observer->removed = true;
    }
    // Inside a post only the flag is set; the post's copy still holds the entry and skips it, and
    // the outermost post purges it.
    if (posting_ == 0)
        purgeRemoved();
}

int NotificationCenter::removeAllObservers(Ref* target)
{
    int count = 0;
    for (auto& observer : observers_) {
        if (observer->target == target && !observer->removed) {
            observer->removed = true;
            ++count;
        }
    }
    if (posting_ == 0)
        purgeRemoved();
    return count;
}

void NotificationCenter::postNotification(const std::string& name)
{
    postNotification(name, nullptr);
}

void NotificationCenter::postNotification(const std::string& name, Ref* object)
{
    ++posting_;
    const ScopeExit finish([this] {
        if (--posting_ == 0)
            purgeRemoved();
    });
    // Observers added by callbacks are not in this copy, so they wait for the next post.
    const std::vector<std::shared_ptr<Observer>> snapshot = observers_;
    for (const auto& observer : snapshot) {
        if (observer->removed || observer->name != name)
            continue;
        if (observer->alive.expired()) {
            observer->removed = true;  // the observer was deleted without removing itself
            continue;
        }
        // An observer bound to a sender hears only posts whose object is that sender, and hears
        // nothing once the sender is gone.
        if (observer->sender && (observer->senderAlive.expired() || observer->sender != object))
            continue;
        const RefPtr<Ref> keepAlive(observer->target);  // the callback may release its own target
        observer->callback(object);
    }
}

std::size_t NotificationCenter::getObserverCount(const std::string& name) const
{
    return std::size_t(std::count_if(observers_.begin(), observers_.end(), [&name](const auto& observer) {
        return !observer->removed && observer->name == name && !observer->alive.expired();
    }));
}

void NotificationCenter::purgeRemoved()
{
    std::erase_if(observers_,
                  [](const auto& observer) { return observer->removed || observer->alive.expired(); });
}

}  // namespace stage
