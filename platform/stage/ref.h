// Reference counting of engine objects: retain, release, autorelease, and the pool that the
// director drains after every frame. Objects are made in two steps, construct then init;
// createObject() gives the autoreleased object, or null when init fails.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace stage {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    // Deletes the object when the count reaches zero.
    void release();
    // Hands one reference to the current pool, which releases it after the frame.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return referenceCount_; }
    // Expires when the object is deleted: lets a later callback (a notification, an HTTP
    // answer) find out that its target is gone. Main thread only.
    std::weak_ptr<const void> getAliveToken() const;

protected:
    Ref() = default;

private:
    unsigned int referenceCount_ = 1;
    mutable std::shared_ptr<const void> aliveToken_;
};

// The pool of the main thread. Objects added during a frame are released once when the
// director drains it at the end of that frame.
class AutoreleasePool {
public:
    static AutoreleasePool* getInstance();

    void addObject(Ref* object);
    // Releases every object added so far; objects autoreleased while draining wait for the next drain.
    void clear();
    bool contains(const Ref* object) const;
    std::size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
};

// Holds one reference for its lifetime, for C++ owners of engine objects.
template <typename T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object)
        : object_(object)
    {  // NOLINT: implicit on purpose, like a raw pointer
        if (object_)
            object_->retain();
    }
    RefPtr(const RefPtr& other)
        : RefPtr(other.object_)
    {
    }
    RefPtr(RefPtr&& other) noexcept
        : object_(std::exchange(other.object_, nullptr))
    {
    }
    RefPtr& operator=(RefPtr other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~RefPtr()
    {
        if (object_)
            object_->release();
    }

    // Takes over the one reference that construction gave object, without retaining it again.
    static RefPtr adopt(T* object)
    {
        RefPtr result;
        result.object_ = object;
        return result;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& other) noexcept { std::swap(object_, other.object_); }

private:
    T* object_ = nullptr;
};

// A new object held by a RefPtr, for engine objects without a two-step creation.
template <typename T, typename... Args> RefPtr<T> makeRef(Args&&... args)
{
    return RefPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

// Hands a new object's one reference to the pool and returns it the way create() functions do.
template <typename T> T* autoreleased(std::unique_ptr<T> object)
{
    object->autorelease();
    return object.release();
}

// The engine's two-step creation: construct, init(arguments...), autorelease. When init
// fails the object is deleted and the result is null.
template <typename T, typename... InitArgs> T* createObject(InitArgs&&... initArgs)
{
    std::unique_ptr<T> object(new T());
    if (!object->init(std::forward<InitArgs>(initArgs)...))
        return nullptr;
    return autoreleased(std::move(object));
}

}  // namespace stage
