// The launcher's update screen: the layer built from "Update.csb" with the notice layer from
// "UpdateTipLayer.csb" on top. It owns the status server on 127.0.0.1:6003, starts the update
// engine, shows the stages the engine reports (changes requested by connection threads run on
// the main thread through the scheduler) and turns touches and keys into the user's choices.
#pragma once

#include "launcher/launcher_start.h"
#include "launcher/status_conversation.h"
#include "launcher/update_flags.h"
#include "launcher/update_screen.h"
#include "platform/stage/event.h"
#include "platform/stage/layer.h"
#include "platform/stage/ui_widget.h"
#include "shell/server_sc.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace stage {
class Label;
namespace ui {
class Button;
}  // namespace ui
}  // namespace stage

// What the screen does to the world outside its window; tests replace every part.
struct LauncherOptions {
    ConversationHooks conversation;
    std::uint16_t port = kStatusPort;  // 0 picks a free port (tests)
    std::function<void(const std::string& parameters)> startUpgrader;

    // Port 6003, the real process tools and the update engine beside the launcher.
    static LauncherOptions system();
};

class UpdateScene : public stage::Layer, private UpdateScreen {
public:
    static UpdateScene* create(LauncherOptions options = LauncherOptions::system());

    UpdateScene() = default;
    // Releases waiting conversations and closes the status server before the nodes go.
    ~UpdateScene() override;

    bool init(LauncherOptions options);

    void onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event);
    void onUpdateTouched(stage::Ref* sender, stage::ui::Widget::TouchEventType type);
    void onInstallTouched(stage::Ref* sender, stage::ui::Widget::TouchEventType type);
    void onPauseTouched(stage::Ref* sender, stage::ui::Widget::TouchEventType type);

    UpdateFlags& flags() { return m_flags; }
    const std::string& resourceFolder() const { return m_resourceFolder; }
    std::uint16_t statusPort() const { return m_server ? m_server->port() : 0; }

private:
    struct VersionLabels {
        stage::Label* local = nullptr;
        stage::Label* fresh = nullptr;
    };

    bool bindLayout();
    void bindButton(stage::Node* panel, const std::string& name, std::function<void()> action);
    stage::Label* makeLabel(stage::Node* parent, float size);
    void exitNow();
    void switchToUpdating(bool update);
    void togglePause();

    // UpdateScreen: each call is handed to the main thread.
    void switchToPanel(UpdatePanel panel) override;
    void showOffer(bool update) override;
    void showVersions(UpdatePanel panel, const std::string& localVersion,
                      const std::string& newVersion) override;
    void setPercentage(const std::string& text) override;
    void showInstallingText() override;
    void setErrorText(const std::string& utf8Text) override;
    void showTip() override;
    void post(std::function<void()> change);

    stage::Node* panelNode(UpdatePanel panel) const;
    void hidePanelsNow();
    void showErrorNow(const std::string& utf8Text);

    LauncherOptions m_options;
    std::string m_softwareName;
    std::string m_resourceFolder;
    UpdateFlags m_flags;

    stage::Node* m_root = nullptr;
    stage::Node* m_tipLayer = nullptr;
    std::array<stage::Node*, 7> m_panels{};  // by UpdatePanel
    stage::ui::Button* m_updateButton = nullptr;
    stage::ui::Button* m_installButton = nullptr;
    stage::ui::Button* m_pauseButton = nullptr;
    stage::ui::Button* m_openProgramButton = nullptr;
    stage::ui::Button* m_installModeButton = nullptr;
    stage::Node* m_updateText = nullptr;
    stage::Node* m_installText = nullptr;
    stage::Node* m_updatingText = nullptr;
    stage::Node* m_installingText = nullptr;
    stage::Node* m_installStageText = nullptr;       // "Text_3"
    stage::Node* m_updateStageText = nullptr;        // "Text_2"
    std::array<VersionLabels, 3> m_versionLabels{};  // Main, Updating, End
    stage::Label* m_percentLabel = nullptr;
    stage::Label* m_errorLabel = nullptr;

    // Declared last: goes first, so no conversation outlives what it uses.
    std::unique_ptr<StatusConversation> m_conversation;
    std::unique_ptr<ServerSC> m_server;
};
