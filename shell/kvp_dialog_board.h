// The game's message box: the text of a result code from a fixed table in Chinese or English,
// wrapped to its box, closed by its confirm button or an Enter key. The codes that end the
// sign-in clear the signed-in flag; closing then leads to a fresh login page instead of back
// to the page below. Main thread only.
#pragma once

#include <string>

#include "platform/stage/event.h"
#include "platform/stage/layer.h"
#include "platform/stage/ui_widget.h"

class KVPDialogBoard : public stage::Layer {
public:
    // Autoreleased; the caller adds it over the current screen. extra is shown by code -1 only.
    static KVPDialogBoard* create(int code, int extra);

    KVPDialogBoard() = default;
    bool init(int code, int extra);
    std::string getDescription() const override;

    // The code's text in the sign-in language (KVPLoginManager::getLanguage), UTF-8; sets or
    // clears the signed-in flag as the code asks. Another language or a code outside the table
    // gives the text already kept (empty at first) and leaves the flag.
    std::string messageText(int code, int extra);
    // The text cut into lines of width characters, each line followed by "\n", by the sign-in
    // language. Chinese cuts at 3 x width bytes, moved back to the start of a character;
    // English cuts after a space once a line has width bytes, so words are never split.
    std::string wrapText(const std::string& text, int width) const;

    // Confirm button: closes on the end of a touch.
    void onConfirm(stage::Ref* sender, stage::ui::Widget::TouchEventType type);
    // Every key stops here; the two Enter keys close.
    void onKey(stage::EventKeyboard::KeyCode code, stage::Event* event);
    // Empties the running scene and puts a new login page and a new loading layer on it.
    void backToLoginPage();

    // The message as shown, without line breaks.
    const std::wstring& getMessage() const { return message_; }

private:
    // Back to the page below when still signed in, else to a new login page.
    void close();

    stage::Node* root_ = nullptr;
    std::wstring message_;
    stage::ui::Widget* confirmButton_ = nullptr;
    stage::ui::Widget* box_ = nullptr;
};
