/*
 * Small helpers that the sign-in pages share: the button click sound, a touch listener that runs
 * an action only when a touch ends, and a reset of a widget's pressed look.
 */
#include "signin/page_conventions.h"

#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"

void playClickSound()
{
    KVPLoginManager::getInstance()->getPlayEffect()->play(kSoundButtonClick);
}

void onRelease(stage::ui::Widget* widget, std::function<void()> action)
{
    // A null widget is ignored, so a layout without the widget gets no listener and no error.
    if (widget == nullptr)
        return;
    widget->addTouchEventListener(
        [action = std::move(action)](stage::Ref*, stage::ui::Widget::TouchEventType type) {
            if (type == stage::ui::Widget::TouchEventType::ENDED)
                action();
        });
}

void resetPressedLook(stage::ui::Widget* widget)
{
    if (widget == nullptr)
        return;
    // Touch is switched off around setBright and then restored to what it was, so a widget that
    // was untouchable stays untouchable.
    const bool touchable = widget->isTouchEnabled();
    widget->setTouchEnabled(false);
    widget->setBright(true);
    widget->setTouchEnabled(touchable);
}
