// The notification centre: observers register a callback under a name, optionally only for
// posts with one object; posting calls them at once, in registration order. An observer
// that has been deleted is dropped and never called.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/stage/ref.h"

namespace stage {

// A text as an engine object, the object of text-carrying notifications.
class String : public Ref {
public:
    static String* create(const std::string& text);
    const char* getCString() const { return text_.c_str(); }
    const std::string& str() const { return text_; }

private:
    String() = default;
    std::string text_;
};

using NotificationCallback = std::function<void(Ref* object)>;

class NotificationCenter {
public:
    static NotificationCenter* getInstance();
    static void destroyInstance();

    // target: the observing object (not retained). sender: when not null, only posts with that
    // object reach this observer. An observer registers a name once per target.
    void addObserver(Ref* target, NotificationCallback callback, const std::string& name, Ref* sender);
    void removeObserver(Ref* target, const std::string& name);
    // Returns how many observations were removed.
    int removeAllObservers(Ref* target);

    // Synchronous. Observers added while posting wait for the next post; observers removed
    // while posting are not called.
    void postNotification(const std::string& name);
    void postNotification(const std::string& name, Ref* object);
    std::size_t getObserverCount(const std::string& name) const;

private:
    struct Observer {
        Ref* target = nullptr;
        std::weak_ptr<const void> alive;
        NotificationCallback callback;
        std::string name;
        Ref* sender = nullptr;
        std::weak_ptr<const void> senderAlive;
        bool removed = false;
    };

    NotificationCenter() = default;
    void purgeRemoved();

    std::vector<std::shared_ptr<Observer>> observers_;
    int posting_ = 0;
};

}  // namespace stage
