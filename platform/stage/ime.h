// Text input: the one delegate attached to the input method receives typed text and
// backspace. Text fields attach when they take the focus and detach when they lose it.
#pragma once

#include <cstddef>
#include <string>

namespace stage {

class IMEDelegate {
public:
    virtual ~IMEDelegate();

    // Asks canAttachWithIME; on success the previous delegate is detached first.
    virtual bool attachWithIME();
    virtual bool detachWithIME();
    bool isAttachedWithIME() const;

protected:
    friend class IMEDispatcher;

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() { }
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() { }
    // UTF-8 text, length in bytes.
    virtual void insertText(const char* text, std::size_t length)
    {
        (void)text;
        (void)length;
    }
    virtual void deleteBackward() { }
};

class IMEDispatcher {
public:
    static IMEDispatcher* sharedDispatcher();

    void dispatchInsertText(const char* text, std::size_t length);
    void dispatchDeleteBackward();
    IMEDelegate* getAttachedDelegate() const { return attached_; }

private:
    friend class IMEDelegate;
    IMEDispatcher() = default;

    IMEDelegate* attached_ = nullptr;
};

}  // namespace stage
