// The 60-second countdown beside a get-code button: pictures and digits over the button, the
// button deaf until the end. One countdown at a time: a form sends a code only when start()
// says the countdown began.
#pragma once

#include <string>

#include "platform/stage/label.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_widget.h"

class VerificationCountdown {
public:
    // owner runs the tick under the key "countdown"; button is the get-code button. brightAtEnd:
    // the button is also set bright again when the countdown ends.
    VerificationCountdown(stage::Node* owner, stage::ui::Widget* button, bool brightAtEnd);

    bool isRunning() const { return running_; }
    // Shows 60, 59, ... 1 once a second and gives the button back 60 s later. False, changing
    // nothing, while a countdown runs.
    bool start(const std::string& language);
    // Ends a running countdown at its next tick; while none runs it changes nothing, so the
    // next countdown still runs its whole minute.
    void stop()
    {
        if (running_)
            counter_ = -1;
    }

private:
    void tick();

    stage::Node* owner_;
    stage::ui::Widget* button_;
    bool brightAtEnd_;
    bool running_ = false;
    int counter_ = 59;
    stage::Sprite* message_ = nullptr;
    stage::Sprite* word_ = nullptr;
    stage::Label* digits_ = nullptr;
};
