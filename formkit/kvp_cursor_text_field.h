// The one-line text input of every account page: its own text store with a caret, a blinking
// cursor bar, caret keys, an input filter per mode, a maximum length, a visible window that
// follows the caret through texts wider than the field, stars for passwords, and callbacks
// through which the owning page learns that the field gained or lost the focus.
#pragma once

#include <functional>
#include <string>

#include "platform/stage/event.h"
#include "platform/stage/event_listener.h"
#include "platform/stage/label.h"
#include "platform/stage/sprite.h"
#include "platform/stage/text_field.h"

class KVPCursorTextField : public stage::TextFieldTTF, public stage::TextFieldDelegate {
public:
    // Input modes: which insertions the filter lets in.
    enum InputMode {
        kAnyText = 0,
        kSignedDigits = 1,    // "[-0-9]"
        kMailCharacters = 2,  // "[@_.0-9a-zA-Z]"
        kDigits = 3,          // "[0-9]"
        kPassword = 4,        // shown as stars; letters, digits and signs
        kDigitsToo = 5,       // "[0-9]"
        kDecimal = 6,         // "[.0-9]"
    };

    // The cursor bar goes to parent; the owner adds the field (as a rule to the same parent)
    // and sets the limits, mode and callbacks right after. Autoreleased; null on failure.
    static KVPCursorTextField* create(stage::Node* parent, float fontSize);

    KVPCursorTextField() = default;
    // Sets the default limits: 400 wide, 16 characters.
    bool init() override;
    std::string getDescription() const override;

    // Text
    // Replaces the whole text; the caret stays where it was, brought back inside the text.
    void setString(const std::string& text) override;
    // The whole text, UTF-8.
    std::string getText() const;
    int getCaret() const { return m_caret; }

    // Focus
    // Shows the cursor, attaches the input method, tells the owner, and puts the caret at the end.
    void openIME();
    void focus();
    void blur();
    bool isCursorShown() const { return m_cursor != nullptr && m_cursor->isVisible(); }

    // The text and the cursor bar take the text colour (TextFieldTTF::setTextColor) at the next
    // refresh; setString refreshes.

    // Geometry: the cursor bar follows the field.
    using TextFieldTTF::setPosition;
    void setPosition(const stage::Vec2& position) override;
    virtual void placeAfterText(stage::Node* node, float x);

    void onEnter() override;
    void onExit() override;

    // Owner settings (set right after create)
    int m_maxLength = 16;    // insertions stop once the text has this many characters
    float m_maxWidth = 400;  // widest visible text; also the width of the touch area
    int m_inputMode = kAnyText;
    std::function<void()> m_onFocus;
    std::function<void()> m_onBlur;
    // Runs after every accepted edit (typing, deleting); setString does not run it.
    std::function<void()> m_onChange;

    // Delegate answers: the field keeps its text itself.
    bool onTextFieldAttachWithIME(stage::TextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(stage::TextFieldTTF* sender) override;
    bool onTextFieldInsertText(stage::TextFieldTTF* sender, const char* text, std::size_t length) override;
    bool onTextFieldDeleteBackward(stage::TextFieldTTF* sender, const char* deleted,
                                   std::size_t length) override;

private:
    struct Window {
        std::wstring text;
        std::size_t start = 0;
    };

    bool onTouchBegan(stage::Touch* touch, stage::Event* event);
    void onTouchEnded(stage::Touch* touch, stage::Event* event);
    void onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event);
    bool accepts(const std::wstring& text) const;
    float measureWidth(const std::wstring& text) const;
    Window visibleWindow() const;
    void refreshText();
    void edited();

    stage::Node* m_parent = nullptr;
    stage::Sprite* m_cursor = nullptr;
    stage::RefPtr<stage::Label> label_;     // draws the visible window
    stage::RefPtr<stage::Label> measurer_;  // measures widths
    stage::RefPtr<stage::EventListenerTouchOneByOne> touchListener_;
    std::string m_fontName;
    std::wstring m_text;
    int m_caret = 0;
    int m_fontSize = 0;
    stage::Vec2 m_touchStart{-1, -1};
};
