/*
 * Implements the text field's input-method hooks on top of its stored UTF-8 text. Each hook asks
 * the optional delegate first. The base delegate answers false to everything, so a subclass
 * overriding only some hooks still accepts the rest. Insertion and deletion hold an extra
 * reference on the field while the delegate runs, and only then change the text through setString,
 * so subclasses overriding setString see each change.
 */
#include "platform/stage/text_field.h"

namespace stage {

bool TextFieldDelegate::onTextFieldAttachWithIME(TextFieldTTF*)
{
    return false;
}

bool TextFieldDelegate::onTextFieldDetachWithIME(TextFieldTTF*)
{
    return false;
}

bool TextFieldDelegate::onTextFieldInsertText(TextFieldTTF*, const char*, std::size_t)
{
    return false;
}

bool TextFieldDelegate::onTextFieldDeleteBackward(TextFieldTTF*, const char*, std::size_t)
{
    return false;
}

TextFieldTTF::TextFieldTTF() = default;

TextFieldTTF::~TextFieldTTF() = default;

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder,
                                                     const std::string& fontName, float fontSize)
{
    auto* field = createObject<TextFieldTTF>();
    // A failed init returns null; initWithPlaceHolder as written always succeeds.
    if (field != nullptr && !field->initWithPlaceHolder(placeholder, fontName, fontSize))
        return nullptr;
    return field;
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                       float fontSize)
{
    placeholder_ = placeholder;
    fontName_ = fontName;
    fontSize_ = fontSize;
    return true;
}

std::string TextFieldTTF::getDescription() const
{
    return describeAs("TextField") + " \"" + getShownText() + "\"" + (isAttachedWithIME() ? " typing" : "");
}

void TextFieldTTF::setString(const std::string& text)
{
    inputText_ = text;
}

std::size_t TextFieldTTF::getCharCount() const
{
    std::size_t count = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "aé", three bytes,
    // counts 2.
    for (const char byte : inputText_) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

bool TextFieldTTF::canAttachWithIME()
{
    // Attaching is allowed when there is no delegate or the delegate answers false.
    return delegate_ == nullptr || !delegate_->onTextFieldAttachWithIME(this);
}

bool TextFieldTTF::canDetachWithIME()
{
    return delegate_ == nullptr || !delegate_->onTextFieldDetachWithIME(this);
}

void TextFieldTTF::insertText(const char* text, std::size_t length)
{
    const RefPtr<TextFieldTTF> keep(this);  // the delegate may remove the field
    const std::string typed(text, length);
    // Only text before the first new line is inserted; anything after it is neither inserted nor
    // offered to the delegate.
    const std::size_t newLine = typed.find('\n');
    const std::string before = typed.substr(0, newLine);
    // An empty part is never offered, so typing only a new line goes straight to the new-line
    // handling.
    if (!before.empty() &&
        (delegate_ == nullptr || !delegate_->onTextFieldInsertText(this, before.data(), before.size()))) {
        setString(inputText_ + before);
    }
    if (newLine == std::string::npos)
        return;
    // The new line itself is offered as one byte; unless the delegate takes it, the field leaves
    // the input method.
    if (delegate_ != nullptr && delegate_->onTextFieldInsertText(this, "\n", 1))
        return;
    detachWithIME();
}

void TextFieldTTF::deleteBackward()
{
    if (inputText_.empty())
        return;
    std::size_t start = inputText_.size() - 1;
    // Walks back over continuation bytes to the character's lead byte. For bytes 61 C3 A9 ("aé"),
    // start goes from 2 to 1 and stops, so "é" is deleted and "a" remains. Index 0 always stops
    // the walk.
    while (start > 0 && (static_cast<unsigned char>(inputText_[start]) & 0xC0) == 0x80)
        --start;
    const std::string deleted = inputText_.substr(start);
    const RefPtr<TextFieldTTF> keep(this);
    if (delegate_ != nullptr && delegate_->onTextFieldDeleteBackward(this, deleted.data(), deleted.size()))
        return;
    setString(inputText_.substr(0, start));
}

}  // namespace stage
