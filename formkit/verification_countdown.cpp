/*
 * One countdown object serves one form: start puts two pictures and a digit label over the button
 * and schedules tick on the owner once a second. When the count passes zero, tick removes what
 * start added and gives the button back.
 */
#include "formkit/verification_countdown.h"

#include "shell/passport_names.h"

namespace {

const std::string kCountdownKey = "countdown";
constexpr int kStartCount = 59;

}  // namespace

VerificationCountdown::VerificationCountdown(stage::Node* owner, stage::ui::Widget* button, bool brightAtEnd)
    : owner_(owner)
    , button_(button)
    , brightAtEnd_(brightAtEnd)
{
}

bool VerificationCountdown::start(const std::string& language)
{
    // Without a parent there is nowhere to place the pictures.
    if (running_ || button_ == nullptr || button_->getParent() == nullptr)
        return false;
    running_ = true;
    const bool chinese = language == kLanguageChinese;
    stage::Node* parent = button_->getParent();
    const stage::Vec2 at = button_->getPosition();
    message_ = stage::Sprite::create("passport/image/login/addUser/alreadyMessage.png");
    word_ = stage::Sprite::create(chinese ? "passport/image/login/addUser/alreadyWord.png"
                                          : "passport/image/login/addUserEn/alreadyWord.png");
    for (stage::Sprite* picture : {message_, word_}) {
        picture->setPosition(at);
        parent->addChild(picture);
    }
    digits_ = stage::Label::createWithCharMap("passport/image/login/addUser/digitNum.png", 36, 33, '0');
    if (digits_ != nullptr) {
        digits_->setPosition(at.x + (chinese ? 73 : 63), at.y);
        digits_->setScale(0.8f);
        digits_->setString("60");
        parent->addChild(digits_);
    }
    button_->setTouchEnabled(false);
    // The key lets tick unschedule exactly this callback.
    owner_->schedule([this](float) { tick(); }, 1, kCountdownKey);
    return true;
}

void VerificationCountdown::tick()
{
    if (digits_ != nullptr)
        digits_->setString(std::to_string(counter_));
    --counter_;
    // counter_ starts at 59, so the first tick shows 59 and leaves 58. The tick that shows 0
    // leaves -1 and falls through, 60 s after start.
    if (counter_ >= 0)
        return;
    running_ = false;
    // The reset makes the next start count a whole minute again, also after stop.
    counter_ = kStartCount;
    for (stage::Node* shown : {static_cast<stage::Node*>(message_), static_cast<stage::Node*>(word_),
                               static_cast<stage::Node*>(digits_)}) {
        if (shown != nullptr)
            shown->removeFromParent();
    }
    message_ = word_ = nullptr;
    digits_ = nullptr;
    button_->setTouchEnabled(true);
    if (brightAtEnd_)
        button_->setBright(true);
    owner_->unschedule(kCountdownKey);
}
