// The loading layer that every GVScene carries on top: a dimmed backdrop with a spinner that a
// page shows with "createLoadingLayer" before a server request and hides with
// "removeLoadingLayer" once the answer is handled. Shown, it keeps key presses from the pages
// below; after 100 s without an answer it gives up with message 404. Main thread only.
#pragma once

#include "platform/stage/event_listener.h"
#include "platform/stage/layer.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_widget.h"

class KVPLoadingLayer : public stage::Layer {
public:
    // Seconds a shown layer waits for its "removeLoadingLayer" before it shows message 404.
    static constexpr float kGiveUpSeconds = 100;

    // The current loading layer (the one the newest GVScene holds), made when there is none.
    // Not owned: the scene that holds it owns it; a layer that nothing holds by the end of the
    // frame goes, and stops being the current one.
    static KVPLoadingLayer* getInstance();
    // The current layer (when there is one) stops being the current one, with its key
    // listener switched on, and a new current layer is added to scene at z-order 999.
    static void handOver(stage::Node* scene);

    KVPLoadingLayer() = default;
    // A layer that goes removes its observers and is never the current one again.
    ~KVPLoadingLayer() override;
    bool init() override;
    std::string getDescription() const override;

    // Shows or hides the backdrop and spinner, and swallows key presses while shown.
    void setShown(bool shown);
    bool isShown() const { return shown_; }

private:
    // "createLoadingLayer": show at once, and give up after kGiveUpSeconds unless removed first.
    void onCreateLoading();
    // "removeLoadingLayer": hide and cancel every pending give-up.
    void onRemoveLoading();
    void giveUp();

    stage::RefPtr<stage::EventListenerKeyboard> keyListener_;
    stage::ui::Widget* panel_ = nullptr;
    stage::Sprite* spinner_ = nullptr;
    bool shown_ = false;
};
