// GCC 12 with optimisation reports maybe-uninitialized inside libstdc++'s <regex> compiler: a
// false positive.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "formkit/kvp_cursor_text_field.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <regex>
#include <utility>
#include <vector>

#include "platform/stage/actions.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/texture2d.h"
#include "shell/text_convert.h"

namespace {

const std::string kFieldFont = "passport/fonts/DFPHaiBaoW12-GB.ttf";
constexpr int kCursorWidth = 4;
constexpr float kCursorHeight = 80;
constexpr float kBlinkSeconds = 0.25f;
// A touch that moves more than this sideways (or at all up or down) is no tap.
constexpr float kTapSlack = 0.5f;

// The filter of a mode: a pattern the whole insertion must match; null lets everything in.
const std::wregex* filterOf(int mode)
{
    // Each pattern is a single character class, and regex_match needs the whole insertion to match
    // it, so only one character at a time gets through: "12" pasted into a digits field is refused
    // whole.
    static const std::wregex signedDigits(L"[-0-9]");
    static const std::wregex mailCharacters(L"[@_.0-9a-zA-Z]");
    static const std::wregex digits(L"[0-9]");
    static const std::wregex password(L"[`~!@#$%^&*()-_+=|{}':;',\\[\\].<>/?0-9a-zA-Z]");
    static const std::wregex decimal(L"[.0-9]");
    switch (mode) {
    case KVPCursorTextField::kSignedDigits:
        return &signedDigits;
    case KVPCursorTextField::kMailCharacters:
        return &mailCharacters;
    case KVPCursorTextField::kDigits:
    // The two digit modes share one filter.
    case KVPCursorTextField::kDigitsToo:
        return &digits;
    case KVPCursorTextField::kPassword:
        return &password;
    case KVPCursorTextField::kDecimal:
        return &decimal;
    // Any other mode has no filter, so every insertion passes.
    default:
        return nullptr;
    }
}

// A white, opaque bar as tall as the font, whatever the font size.
stage::Sprite* makeCursorBar(int fontSize)
{
    // At least one pixel high; for font size 65 the buffer is 4 × 65 × 4 = 1040 bytes of opaque
    // white RGBA.
    const int height = std::max(fontSize, 1);
    const std::vector<std::uint8_t> white(static_cast<std::size_t>(kCursorWidth * height * 4), 0xFF);
    const auto texture = stage::makeRef<stage::Texture2D>();
    // The pixel height follows the font, but the content size given is kCursorWidth by
    // kCursorHeight.
    if (!texture->initWithData(white.data(), white.size(), stage::Texture2D::PixelFormat::RGBA8888,
                               kCursorWidth, height, stage::Size(kCursorWidth, kCursorHeight))) {
        return nullptr;
    }
    return stage::Sprite::createWithTexture(texture.get());
}

}  // namespace

KVPCursorTextField* KVPCursorTextField::create(stage::Node* parent, float fontSize)
{
    // Held by unique_ptr so each early return frees the half-made field; autoreleased hands it
    // over only on success.
    std::unique_ptr<KVPCursorTextField> field(new KVPCursorTextField());
    field->m_parent = parent;
    if (!field->initWithPlaceHolder(" ", kFieldFont, fontSize))
        return nullptr;
    field->m_fontSize = static_cast<int>(fontSize);
    field->m_fontName = kFieldFont;
    field->setPlaceHolder(" ");
    if (!field->init())
        return nullptr;

    // label_ draws the visible text; measurer_ is never added to the tree and only measures widths
    // for visibleWindow and the caret.
    field->label_ = stage::Label::createWithTTF(" ", kFieldFont, fontSize);
    field->label_->setAnchorPoint(stage::Vec2(0, 0));
    field->label_->setHorizontalAlignment(stage::TextHAlignment::LEFT);
    field->addChild(field->label_.get());
    field->measurer_ = stage::Label::createWithTTF("", kFieldFont, fontSize, stage::Size::ZERO,
                                                   stage::TextHAlignment::CENTER, stage::TextVAlignment::TOP);

    // The cursor lives in parent, not in the field, so it is placed in the parent's coordinates,
    // as the field's own position is.
    field->m_cursor = makeCursorBar(field->m_fontSize);
    if (field->m_cursor == nullptr)
        return nullptr;
    field->m_cursor->setVisible(false);
    field->m_cursor->setAnchorPoint(stage::Vec2(0.5f, 1));
    if (parent != nullptr)
        parent->addChild(field->m_cursor);
    // It blinks all the time; whether it is seen depends only on its visibility, which focus and
    // blur set.
    field->m_cursor->runAction(stage::RepeatForever::create(stage::Sequence::create(
        {stage::FadeOut::create(kBlinkSeconds), stage::FadeIn::create(kBlinkSeconds)})));
    field->refreshText();
    return stage::autoreleased(std::move(field));
}

bool KVPCursorTextField::init()
{
    // Defaults only; makeFormField overwrites both right after create.
    m_maxWidth = 400;
    m_maxLength = 16;
    return true;
}

std::string KVPCursorTextField::getDescription() const
{
    return describeAs("KVPCursorTextField") + " \"" + wideToUtf8(m_text) +
        "\" caret=" + std::to_string(m_caret) + (isCursorShown() ? " focused" : "");
}

void KVPCursorTextField::setString(const std::string& text)
{
    m_text = utf8ToWide(text);
    // The caret is kept within the new text: a caret at 5 becomes 2 after setString("ab").
    m_caret = std::clamp(m_caret, 0, static_cast<int>(m_text.size()));
    if (m_cursor != nullptr)
        placeAfterText(m_cursor, getPositionX());
    refreshText();
}

std::string KVPCursorTextField::getText() const
{
    return wideToUtf8(m_text);
}

void KVPCursorTextField::openIME()
{
    focus();
    // Opening puts the caret after the last character.
    m_caret = static_cast<int>(m_text.size());
    refreshText();
}

void KVPCursorTextField::focus()
{
    // m_cursor is used unchecked; create returns no field without one. m_onFocus runs after the
    // cursor and the IME are switched on.
    m_cursor->setVisible(true);
    attachWithIME();
    if (m_onFocus)
        m_onFocus();
}

void KVPCursorTextField::blur()
{
    m_cursor->setVisible(false);
    detachWithIME();
    if (m_onBlur)
        m_onBlur();
}

void KVPCursorTextField::setPosition(const stage::Vec2& position)
{
    TextFieldTTF::setPosition(position);
    if (m_cursor != nullptr) {
        const stage::Size bar = m_cursor->getContentSize();
        // The bar's anchor is its top middle, so adding half its height centres it vertically on
        // position.y: an 80-high bar spans y − 40 to y + 40.
        m_cursor->setPosition(position.x + bar.width, position.y + bar.height / 2);
    }
}

void KVPCursorTextField::placeAfterText(stage::Node* node, float x)
{
    node->setPositionX(x);
}

void KVPCursorTextField::onEnter()
{
    TextFieldTTF::onEnter();
    touchListener_ = stage::EventListenerTouchOneByOne::create();
    touchListener_->onTouchBegan = [this](stage::Touch* touch, stage::Event* event) {
        return onTouchBegan(touch, event);
    };
    touchListener_->onTouchEnded = [this](stage::Touch* touch, stage::Event* event) {
        onTouchEnded(touch, event);
    };
    // Both listeners are added on each onEnter; the touch listener is kept so that onExit can
    // remove it.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener_.get(), this);
    auto* keys = stage::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](stage::EventKeyboard::KeyCode code, stage::Event* event) {
        onKeyPressed(code, event);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    // The field is its own delegate, so the onTextField methods below receive its IME events.
    setDelegate(this);
}

void KVPCursorTextField::onExit()
{
    TextFieldTTF::onExit();
    if (touchListener_) {
        getEventDispatcher()->removeEventListener(touchListener_.get());
        touchListener_.reset();
    }
}

bool KVPCursorTextField::onTextFieldAttachWithIME(stage::TextFieldTTF*)
{
    return false;
}

bool KVPCursorTextField::onTextFieldDetachWithIME(stage::TextFieldTTF*)
{
    return false;
}

bool KVPCursorTextField::onTextFieldInsertText(stage::TextFieldTTF*, const char* text, std::size_t length)
{
    const std::string typed(text, length);
    const std::wstring inserted = utf8ToWide(typed.c_str());
    // Empty text, a newline and text the mode's filter refuses are dropped; every path returns
    // true.
    if (inserted.empty() || inserted == L"\n" || !accepts(inserted))
        return true;
    // The limit is checked on the length before the insertion.
    if (static_cast<int>(m_text.size()) >= m_maxLength)
        return true;
    m_text.insert(static_cast<std::size_t>(m_caret), inserted);
    m_caret += static_cast<int>(inserted.size());
    refreshText();
    edited();
    return true;
}

bool KVPCursorTextField::onTextFieldDeleteBackward(stage::TextFieldTTF*, const char*, std::size_t)
{
    if (m_caret > 0) {
        // Removes the character before the caret; at the start nothing happens.
        m_text.erase(static_cast<std::size_t>(m_caret - 1), 1);
        --m_caret;
        refreshText();
        edited();
    }
    return true;
}

bool KVPCursorTextField::onTouchBegan(stage::Touch* touch, stage::Event*)
{
    m_touchStart = touch->getLocation();
    // Returns true for every touch, so onTouchEnded always follows; the caret goes to the end
    // first.
    m_caret = static_cast<int>(m_text.size());
    refreshText();
    return true;
}

void KVPCursorTextField::onTouchEnded(stage::Touch* touch, stage::Event*)
{
    const stage::Vec2 location = touch->getLocation();
    // Only a tap counts: the end may lie at most kTapSlack to the side and exactly at the same
    // height; after a drag the start is reset and the focus stays as it was.
    if (std::fabs(location.x - m_touchStart.x) > kTapSlack || location.y != m_touchStart.y) {
        m_touchStart = stage::Vec2(-1, -1);
        return;
    }
    // In node space relative to the anchor, the box runs from 0 to m_maxWidth across and half the
    // content height up and down; a tap outside it blurs this field.
    const stage::Vec2 point = convertToNodeSpaceAR(location);
    const float halfHeight = getContentSize().height / 2;
    const bool inside =
        point.x >= 0 && point.x <= m_maxWidth && point.y >= -halfHeight && point.y <= halfHeight;
    if (inside) {
        focus();
    } else {
        blur();
    }
}

void KVPCursorTextField::onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event*)
{
    // Keys act only while the cursor shows.
    if (!isCursorShown())
        return;
    const int length = static_cast<int>(m_text.size());
    using Key = stage::EventKeyboard::KeyCode;
    switch (code) {
    case Key::KEY_HOME:
        m_caret = 0;
        break;
    case Key::KEY_DELETE:
        // Delete removes the character after the caret, which stays where it is; at the end of the
        // text it does nothing.
        if (m_caret >= length)
            return;
        m_text.erase(static_cast<std::size_t>(m_caret), 1);
        refreshText();
        edited();
        return;
    case Key::KEY_END:
        m_caret = length;
        break;
    case Key::KEY_LEFT_ARROW:
        if (m_caret <= 0)
            return;
        --m_caret;
        break;
    case Key::KEY_RIGHT_ARROW:
        if (m_caret >= length)
            return;
        ++m_caret;
        break;
    default:
        return;
    }
    refreshText();
}

bool KVPCursorTextField::accepts(const std::wstring& text) const
{
    const std::wregex* filter = filterOf(m_inputMode);
    return filter == nullptr || std::regex_match(text, *filter);
}

float KVPCursorTextField::measureWidth(const std::wstring& text) const
{
    if (text.empty())
        return 0;
    measurer_->setString(wideToUtf8(text));
    return measurer_->getContentSize().width;
}

KVPCursorTextField::Window KVPCursorTextField::visibleWindow() const
{
    // A password field is measured and shown as one '*' per character.
    const std::wstring text = m_inputMode == kPassword ? std::wstring(m_text.size(), L'*') : m_text;
    if (measureWidth(text) <= m_maxWidth)
        return {text, 0};
    const auto caret = static_cast<std::size_t>(m_caret);
    // Three cases: the whole text fits; the text before the caret fits, so the longest fitting
    // prefix is shown from the start; otherwise the window ends at the caret and grows left while
    // it fits, and start tells refreshText where it begins.
    if (measureWidth(text.substr(0, caret)) < m_maxWidth) {
        std::size_t length = 0;
        while (length < text.size() && measureWidth(text.substr(0, length + 1)) <= m_maxWidth)
            ++length;
        return {text.substr(0, length), 0};
    }
    std::size_t start = caret;
    while (start > 0 && measureWidth(text.substr(start - 1, caret - start + 1)) <= m_maxWidth)
        --start;
    return {text.substr(start, caret - start), start};
}

void KVPCursorTextField::refreshText()
{
    const Window window = visibleWindow();
    const std::string shown = wideToUtf8(window.text);
    TextFieldTTF::setString(shown);
    // With nothing visible the label shows the placeholder, so it never holds an empty string.
    label_->setString(shown.empty() ? getPlaceHolder() : shown);
    const stage::Color4B colour = getTextColor();
    label_->setTextColor(colour);
    // The cursor takes the text's colour.
    if (m_cursor != nullptr)
        m_cursor->setColor(stage::Color3B(colour.r, colour.g, colour.b));
    setContentSize(label_->getContentSize());
    // The caret's place in the window, clamped to 0 up to the window's length: with start 3, caret
    // 10 and a 7-character window it is 7, putting the cursor after the whole window.
    const auto caretInWindow =
        static_cast<std::size_t>(std::max<long>(0, long{m_caret} - long(window.start)));
    const std::size_t beforeCaret = std::min(window.text.size(), caretInWindow);
    if (m_cursor != nullptr)
        m_cursor->setPositionX(getPositionX() + measureWidth(window.text.substr(0, beforeCaret)));
}

void KVPCursorTextField::edited()
{
    // Each insertion or deletion ends here, so m_onChange fires once per edit; caret moves alone
    // do not fire it.
    if (m_onChange)
        m_onChange();
}
