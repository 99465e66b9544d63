// TextFieldTTF: the engine's one-line text input. It shows its placeholder while empty,
// takes typed text and backspace while attached to the input method, and lets a delegate
// refuse attaching, detaching, insertions and deletions (answering true refuses). A typed
// new line ends the input (the field detaches) unless the delegate takes it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/stage/ime.h"
#include "platform/stage/node.h"

namespace stage {

class TextFieldTTF;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // true: the field stays unattached.
    virtual bool onTextFieldAttachWithIME(TextFieldTTF* sender);
    // true: the field stays attached.
    virtual bool onTextFieldDetachWithIME(TextFieldTTF* sender);
    // text: UTF-8 without a terminating zero, length bytes; true: not inserted.
    virtual bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, std::size_t length);
    // deleted: the last character (UTF-8, length bytes); true: not deleted.
    virtual bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* deleted, std::size_t length);
};

class TextFieldTTF : public Node, public IMEDelegate {
public:
    TextFieldTTF();
    ~TextFieldTTF() override;
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                  float fontSize);
    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);
    std::string getDescription() const override;

    // Text
    const std::string& getString() const { return inputText_; }
    virtual void setString(const std::string& text);
    // Characters (UTF-8 code points) of the input.
    std::size_t getCharCount() const;
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setPlaceHolder(const std::string& text) { placeholder_ = text; }
    // What the field shows: the input, or the placeholder while the input is empty.
    const std::string& getShownText() const { return inputText_.empty() ? placeholder_ : inputText_; }
    const std::string& getFontName() const { return fontName_; }
    float getFontSize() const { return fontSize_; }
    const Color4B& getTextColor() const { return textColor_; }
    void setTextColor(const Color4B& color) { textColor_ = color; }

    // Input method
    TextFieldDelegate* getDelegate() const { return delegate_; }
    void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }

protected:
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void insertText(const char* text, std::size_t length) override;
    void deleteBackward() override;

private:
    std::string inputText_;
    std::string placeholder_;
    std::string fontName_;
    float fontSize_ = 12;
    Color4B textColor_{255, 255, 255, 255};
    TextFieldDelegate* delegate_ = nullptr;  // not owned; the field is often its own delegate
};

}  // namespace stage
