/*
 * Builds the message box from a layout file chosen by the sign-in language, then puts the code's
 * text on a label inside the layout's box. messageText looks the code up in the table, keeps the
 * text in message_ and sets or clears KVPLoginManager's signed-in flag from the row. wrapText then
 * breaks the text into lines by language. The confirm button and the Enter keys both lead to
 * close. close reads the flag set at creation and either removes only the dialog or rebuilds the
 * running scene as a login page with a new loading layer.
 */
#include "shell/kvp_dialog_board.h"

#include <algorithm>
#include <array>

#include "platform/stage/cs_loader.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/label.h"
#include "platform/stage/scene.h"
#include "platform/stage/ui_helper.h"
#include "shell/kvp_loading_layer.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"
#include "shell/screen_makers.h"
#include "shell/text_convert.h"

namespace {

// This is what a row does to the signed-in flag. Set lets closing return to the page below;
// Cleared makes closing rebuild the login page.
enum class SignIn { Cleared, Set };

struct Message {
    int code;
    const wchar_t* chinese;
    const wchar_t* english;
    SignIn signIn;
};

// Code -1 appends the extra value to its text.
constexpr std::array kMessages{
    Message{1, L"登录失败，系统错误。", L"System error, login failed.", SignIn::Cleared},
    Message{2, L"该账户未注册，请核对信息。", L"Username doesn't exist.", SignIn::Set},
    Message{3, L"密码错误。", L"Wrong password.", SignIn::Set},
    Message{4, L"会话超时，请重新登录。", L"Timeout, please login again.", SignIn::Cleared},
    Message{5, L"该账户已经注册，请直接登录。", L"The account has been registered. Please login directly.",
            SignIn::Set},
    Message{6, L"验证码错误。", L"Wrong verification code.", SignIn::Set},
    Message{7, L"验证码失效，需要重新获取。", L"Verification code expired, please retrieve it again.",
            SignIn::Set},
    Message{8, L"未获取验证码。", L"Don't get verification code.", SignIn::Set},
    Message{404, L"无法连接到服务器。", L"Not connected to server.", SignIn::Cleared},
    Message{999, L"你已经掉线了，请重新登录!", L"You have been disconnected!", SignIn::Cleared},
    Message{1000, L"电话号码已注册。", L"The phone number has been used.", SignIn::Set},
    Message{1001, L"邮箱已注册。", L"The mail has been used.", SignIn::Set},
    Message{-5, L"邮箱验证过于频繁。", L"Mail verification is too frequent.", SignIn::Set},
    Message{-4, L"手机验证过于频繁。", L"Phone verification is too frequent.", SignIn::Set},
    Message{-2, L"验证信息发送失败。", L"Verification code transmission failure.", SignIn::Set},
    Message{-1, L"校验失败，错误码：", L"Validation error. Code : ", SignIn::Set},
};

const std::string kDialogFont = "passport/fonts/DFPHaiBaoW12-GB.ttf";
constexpr float kDialogFontSize = 45;
// Chinese widths count characters and English widths count bytes; each is passed as wrapText's
// width.
constexpr int kChineseLineCharacters = 14;
constexpr int kEnglishLineBytes = 20;
// Chinese characters take three bytes of UTF-8.
constexpr std::size_t kChineseCharacterBytes = 3;

// UTF-8 continuation bytes have the bit form 10xxxxxx.
bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Pieces of at most maxBytes, each ending before the start of a character; a single character
// longer than maxBytes still makes a piece of its own.
std::string wrapAtCharacters(const std::string& text, std::size_t maxBytes)
{
    std::string lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // With 42 bytes and a text of one ASCII letter followed by Chinese characters, byte 42 is
        // the last byte of the character starting at 40. So the first piece ends at 40.
        std::size_t end = std::min(start + maxBytes, text.size());
        while (end < text.size() && end > start && isContinuationByte(text[end]))
            --end;
        // This is reached only when one character is longer than maxBytes. The whole character is
        // taken, so start always advances.
        if (end == start) {
            end = start + 1;
            while (end < text.size() && isContinuationByte(text[end]))
                ++end;
        }
        lines.append(text, start, end - start).append("\n");
        start = end;
    }
    return lines;
}

// Each piece at least width bytes and ending in a space, or the rest of the text.
std::string wrapAfterSpaces(const std::string& text, std::size_t width)
{
    std::string lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // With width 20, "Verification code expired, please retrieve it again." gives a 27-byte
        // first line ending after "expired, " and the remaining 25 bytes as the second line.
        std::size_t end = std::min(start + width, text.size());
        // The byte before end is tested, so lines keep their trailing space. A text with no later
        // space becomes a single line.
        while (end < text.size() && text[end - 1] != ' ')
            ++end;
        lines.append(text, start, end - start).append("\n");
        start = end;
    }
    return lines;
}

}  // namespace

KVPDialogBoard* KVPDialogBoard::create(int code, int extra)
{
    return stage::createObject<KVPDialogBoard>(code, extra);
}

bool KVPDialogBoard::init(int code, int extra)
{
    if (!Layer::init())
        return false;
    // For any other language, root_, box_ and confirmButton_ stay null and the text stays empty.
    // The label is then never added, while the key listener below is still installed.
    const std::string language = KVPLoginManager::getInstance()->getLanguage();
    if (language == kLanguageChinese) {
        root_ = stage::CSLoader::createNode("passport/dialogBox.csb");
    } else if (language == kLanguageEnglish) {
        root_ = stage::CSLoader::createNode("passport/dialogBoxEn.csb");
    }
    if (root_ != nullptr) {
        root_->setAnchorPoint(stage::Vec2(0, 0));
        root_->setPosition(0, 0);
        addChild(root_);
        box_ = stage::ui::Helper::seekWidgetByName(root_, "box");
        confirmButton_ = stage::ui::Helper::seekWidgetByName(root_, "confirmBtn");
    }
    if (confirmButton_ != nullptr) {
        confirmButton_->addTouchEventListener(
            [this](stage::Ref* sender, stage::ui::Widget::TouchEventType type) { onConfirm(sender, type); });
    }

    std::string text;
    if (language == kLanguageChinese) {
        // messageText sets or clears the signed-in flag here, at creation, not when the dialog
        // closes.
        text = wrapText(messageText(code, extra), kChineseLineCharacters);
    } else if (language == kLanguageEnglish) {
        text = wrapText(messageText(code, extra), kEnglishLineBytes);
    }
    // Line breaks come only from wrapText. The label is created centred and then switched to left
    // alignment.
    auto* label = stage::Label::createWithTTF(text, kDialogFont, kDialogFontSize, stage::Size::ZERO,
                                              stage::TextHAlignment::CENTER, stage::TextVAlignment::TOP);
    label->setColor(stage::Color3B{243, 93, 93});
    label->setHorizontalAlignment(stage::TextHAlignment::LEFT);
    label->setName("message");

    auto* keys = stage::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](stage::EventKeyboard::KeyCode key, stage::Event* event) {
        onKey(key, event);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    const stage::Size visible = stage::Director::getInstance()->getVisibleSize();
    if (box_ != nullptr) {
        const stage::Size boxSize = box_->getContentSize();
        box_->addChild(label, 2);
        label->setPosition(boxSize.width / 2, boxSize.height / 2);
        box_->setScale(0.485f);
        box_->setPosition(visible.width / 2, visible.height / 2);
    }
    if (root_ != nullptr) {
        root_->setContentSize(stage::Size(1920, 1080));
        root_->setPosition(0, 0);
    }
    return true;
}

std::string KVPDialogBoard::getDescription() const
{
    // The description includes the kept message, converted to UTF-8.
    return describeAs("KVPDialogBoard") + " \"" + wideToUtf8(message_) + "\"";
}

std::string KVPDialogBoard::messageText(int code, int extra)
{
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    const std::string language = signIn->getLanguage();
    const bool chinese = language == kLanguageChinese;
    // An unknown language returns the kept text without looking the code up.
    if (!chinese && language != kLanguageEnglish)
        return wideToUtf8(message_);
    const auto row = std::find_if(kMessages.begin(), kMessages.end(),
                                  [code](const Message& message) { return message.code == code; });
    if (row != kMessages.end()) {
        message_ = chinese ? row->chinese : row->english;
        // Code -1 with extra 7 in English gives "Validation error. Code : 7".
        if (code == -1)
            message_ += std::to_wstring(extra);
        // The flag is written for every code found in the table. Code 4 clears it, so closing
        // leads to the login page; code 3 sets it, so closing only removes the dialog.
        signIn->setSignedIn(row->signIn == SignIn::Set);
    }
    return wideToUtf8(message_);
}

std::string KVPDialogBoard::wrapText(const std::string& text, int width) const
{
    // A width below 1 counts as 1, so a Chinese line always has room for one character.
    const auto lineWidth = static_cast<std::size_t>(std::max(width, 1));
    if (KVPLoginManager::getInstance()->getLanguage() == kLanguageChinese) {
        return wrapAtCharacters(text, kChineseCharacterBytes * lineWidth);
    }
    return wrapAfterSpaces(text, lineWidth);
}

void KVPDialogBoard::onConfirm(stage::Ref*, stage::ui::Widget::TouchEventType type)
{
    // Only the end of a touch closes the dialog; began, moved and cancelled touches do nothing.
    if (type != stage::ui::Widget::TouchEventType::ENDED)
        return;
    KVPLoginManager::getInstance()->getPlayEffect()->play(kSoundButtonClick);
    close();
}

void KVPDialogBoard::onKey(stage::EventKeyboard::KeyCode code, stage::Event* event)
{
    // Every key is stopped here, so the page below gets none while the dialog is open.
    event->stopPropagation();
    if (confirmButton_ != nullptr) {
        // Every key, Enter or not, leaves the button enabled and bright.
        confirmButton_->setTouchEnabled(false);
        confirmButton_->setBright(true);
        confirmButton_->setTouchEnabled(true);
    }
    if (code != stage::EventKeyboard::KeyCode::KEY_KP_ENTER &&
        code != stage::EventKeyboard::KeyCode::KEY_ENTER)
        return;
    KVPLoginManager::getInstance()->getPlayEffect()->play(kSoundButtonClick);
    close();
}

void KVPDialogBoard::close()
{
    // Both ways out free this dialog (and the loading layer that may hold it) while its own
    // handler still runs.
    const stage::RefPtr<KVPDialogBoard> keep(this);
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    // The flag was set at creation by messageText. Set rows remove only this dialog; Cleared rows
    // rebuild the scene.
    if (signIn->isSignedIn()) {
        removeFromParent();
        signIn->setSignedIn(true);
    } else {
        backToLoginPage();
    }
}

void KVPDialogBoard::backToLoginPage()
{
    // backToLoginPage is public, so it holds its own reference for calls that do not come through
    // close.
    const stage::RefPtr<KVPDialogBoard> keep(this);
    stage::Scene* scene = stage::Director::getInstance()->getRunningScene();
    if (scene == nullptr)
        return;
    // This dialog is a child of the scene, or of the loading layer on it, so it is removed here as
    // well.
    scene->removeAllChildren();
    if (stage::Layer* login = makeScreen(screenMakers().loginPage, "loginPage")) {
        scene->addChild(login);
    }
    // A new loading layer is needed because the old one went with removeAllChildren.
    KVPLoadingLayer::handOver(scene);
    // The flag is cleared last, after the login page is on the scene.
    KVPLoginManager::getInstance()->setSignedIn(false);
}
