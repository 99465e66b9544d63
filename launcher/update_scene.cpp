/*
 * Builds the launcher's update screen from Update.csb and UpdateTipLayer.csb, binds its buttons
 * and keys to the shared update flags, and serves the status connection that drives which panel
 * shows. init runs in a fixed order: it ends old upgrader processes, loads and binds the layout,
 * starts the local TCP status server, then starts the update engine. Touches and keys on the main
 * thread set flags that the conversation threads wait on. The conversation's screen calls come
 * from connection threads and reach the scene nodes only through post, which runs them on the main
 * thread unless the scene is gone.
 */
#include "launcher/update_scene.h"

#include "launcher/date.h"
#include "platform/os/process.h"
#include "platform/os/process_tools.h"
#include "platform/stage/cs_loader.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/event_listener.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/label.h"
#include "platform/stage/log.h"
#include "platform/stage/scheduler.h"
#include "platform/stage/ui_button.h"
#include "shell/engine_argument.h"

#include <utility>

using stage::EventKeyboard;
using stage::Node;
using stage::ui::Button;
using stage::ui::Widget;

namespace {

const stage::Color4B kTextColour(156, 103, 218, 255);

constexpr std::size_t panelIndex(UpdatePanel panel)
{
    return static_cast<std::size_t>(panel);
}

// The version labels of Panel_main, Panel_updating and Panel_end, in that order.
constexpr std::size_t versionSlot(UpdatePanel panel)
{
    return panel == UpdatePanel::Main ? 0 : panel == UpdatePanel::Updating ? 1 : 2;
}

}  // namespace

LauncherOptions LauncherOptions::system()
{
    LauncherOptions options;
    options.conversation = ConversationHooks::system();
    // A failed start is only logged, so the launcher stays up with no engine to report to it; the
    // engine is given an empty working folder and the parameters as its one argument.
    options.startUpgrader = [](const std::string& parameters) {
        // The update engine is installed beside the launcher.
        const std::string program = exeFolder() + std::string(kUpgraderProgram);
        if (!os::startDetached(program, {parameters}, "")) {
            stage::log("KV_Launcher: could not start %s", program.c_str());
        }
    };
    return options;
}

UpdateScene* UpdateScene::create(LauncherOptions options)
{
    return stage::createObject<UpdateScene>(std::move(options));
}

UpdateScene::~UpdateScene()
{
    // The conversation is stopped before the server is reset, so connection threads waiting in it
    // are let go before the server that runs them closes.
    if (m_conversation) {
        m_conversation->stop();
    }
    m_server.reset();
}

bool UpdateScene::init(LauncherOptions options)
{
    if (!stage::Layer::init()) {
        return false;
    }
    m_options = std::move(options);
    // Any upgrader or self-upgrader left running is ended, so only the one started at the end of
    // init talks to this status server.
    m_options.conversation.endProcessByName(kUpgraderProgram);
    m_options.conversation.endProcessByName(kSelfUpgraderProgram);

    // The engine argument carries both the software name, used to find sibling programs, and the
    // resource folder, which prefixes every .csb, font and image path below and is added to the
    // search path.
    const std::string argument = Date::getInstance()->getValue();
    EngineArgumentParts parts = splitEngineArgument(argument);
    m_softwareName = std::move(parts.softwareName);
    m_resourceFolder = std::move(parts.resourceFolder);
    stage::FileUtils::getInstance()->addSearchPath(m_resourceFolder);

    m_root = stage::CSLoader::createNode(m_resourceFolder + "Update.csb");
    if (m_root == nullptr) {
        stage::log("KV_Launcher: cannot load %sUpdate.csb", m_resourceFolder.c_str());
        return false;
    }
    addChild(m_root);
    // The layout is bound before the server starts, because the first connection may at once ask
    // for panels and labels that must already exist.
    if (!bindLayout()) {
        return false;
    }

    auto* keys = stage::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](EventKeyboard::KeyCode code, stage::Event* event) {
        onKeyPressed(code, event);
    };
    stage::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    m_server = std::make_unique<ServerSC>();
    UpdateScreen& screen = *this;
    m_conversation = std::make_unique<StatusConversation>(*m_server, screen, m_flags, m_softwareName,
                                                          m_options.conversation);
    StatusConversation* conversation = m_conversation.get();
    // The handler holds a raw pointer to the conversation; it stays valid because the destructor
    // stops the conversation and closes the server before m_conversation is released.
    if (!m_server->start([conversation](SocketHandle client) { conversation->onEngineConnection(client); },
                         m_options.port, "127.0.0.1", false, kScoketTypeTcp)) {
        stage::log("KV_Launcher: the status server cannot listen on port %u (state %d)",
                   static_cast<unsigned>(m_options.port), m_server->state());
        // When the server cannot listen, init fails before the engine is started, so no engine is
        // launched without a port to report to.
        return false;
    }
    m_options.startUpgrader(upgraderParameters(argument));
    return true;
}

// Layout

bool UpdateScene::bindLayout()
{
    // The order must match UpdatePanel (First, Tile, Offline, Main, Updating, End, Error), because
    // m_panels is indexed by the enum's value through panelIndex.
    static constexpr std::array<const char*, 7> kPanelNames = {
        "Panel_first",    "Panel_tile", "Panel_offline", "Panel_main",
        "Panel_updating", "Panel_end",  "Panel_error",
    };
    for (std::size_t i = 0; i < kPanelNames.size(); ++i) {
        m_panels[i] = m_root->getChildByName(kPanelNames[i]);
        if (m_panels[i] == nullptr) {
            stage::log("KV_Launcher: Update.csb has no %s", kPanelNames[i]);
            return false;
        }
    }
    Node* tip = stage::CSLoader::createNode(m_resourceFolder + "UpdateTipLayer.csb");
    if (tip == nullptr) {
        stage::log("KV_Launcher: cannot load %sUpdateTipLayer.csb", m_resourceFolder.c_str());
        return false;
    }
    m_tipLayer = tip;
    m_tipLayer->setVisible(false);
    m_tipLayer->setAnchorPoint(stage::Vec2(0.5F, 0.5F));
    m_tipLayer->setPosition(stage::Vec2(350, 250));
    // The tip layer is added with z-order 1, above the Update.csb root added with the default
    // order, so the notice covers every panel when shown.
    addChild(m_tipLayer, 1);

    Node* mainPanel = panelNode(UpdatePanel::Main);
    Node* updating = panelNode(UpdatePanel::Updating);
    Node* mainTexts = mainPanel->getChildByName("Panel_1");
    Node* updatingTexts = updating->getChildByName("Panel_1");
    Node* endTexts = panelNode(UpdatePanel::End)->getChildByName("Panel_1");
    m_updateButton = dynamic_cast<Button*>(mainPanel->getChildByName("Button_update"));
    m_installButton = dynamic_cast<Button*>(mainPanel->getChildByName("Button_install"));
    m_pauseButton = dynamic_cast<Button*>(updating->getChildByName("Button_confirm"));
    m_openProgramButton = dynamic_cast<Button*>(updating->getChildByName("Button_teach"));
    m_installModeButton = dynamic_cast<Button*>(updating->getChildByName("Button_yes"));
    // A missing button or Panel_1 fails init, unlike a button that is only bound through
    // bindButton, whose absence is only logged.
    if (mainTexts == nullptr || updatingTexts == nullptr || endTexts == nullptr ||
        m_updateButton == nullptr || m_installButton == nullptr || m_pauseButton == nullptr ||
        m_openProgramButton == nullptr || m_installModeButton == nullptr) {
        stage::log("KV_Launcher: Update.csb lacks a button or a Panel_1 of the update screen");
        return false;
    }
    m_updateText = mainTexts->getChildByName("Text_update");
    m_installText = mainTexts->getChildByName("Text_install");
    m_updatingText = updatingTexts->getChildByName("Text_Updateing");
    m_installingText = updatingTexts->getChildByName("Text_Installing");
    m_installStageText = updatingTexts->getChildByName("Text_3");
    m_updateStageText = updatingTexts->getChildByName("Text_2");
    for (Node* text : {m_updateText, m_installText, m_updatingText, m_installingText, m_installStageText,
                       m_updateStageText}) {
        if (text == nullptr) {
            stage::log("KV_Launcher: Update.csb lacks a stage text");
            return false;
        }
    }

    const std::array<Node*, 3> versionParents = {mainTexts, updatingTexts, endTexts};
    for (std::size_t i = 0; i < versionParents.size(); ++i) {
        Node* oldPlace = versionParents[i]->getChildByName("oldVersionCodeText");
        Node* newPlace = versionParents[i]->getChildByName("newVersionCodeText");
        if (oldPlace == nullptr || newPlace == nullptr) {
            stage::log("KV_Launcher: Update.csb lacks a version placeholder");
            return false;
        }
        // Each of the three panels gets a left-anchored local and new version label at its
        // placeholder's position, so the text grows rightwards from there; both stay hidden until
        // showVersions fills them.
        for (auto [label, place] : {std::pair{&m_versionLabels[i].local, oldPlace},
                                    std::pair{&m_versionLabels[i].fresh, newPlace}}) {
            *label = makeLabel(versionParents[i], 18);
            (*label)->setAnchorPoint(stage::Vec2(0, 0.5F));
            (*label)->setPosition(place->getPosition());
            (*label)->setAlignment(stage::TextHAlignment::LEFT, stage::TextVAlignment::CENTER);
            (*label)->setVisible(false);
        }
    }
    Node* percentPlace = updatingTexts->getChildByName("Text_updatePercent");
    if (percentPlace == nullptr) {
        stage::log("KV_Launcher: Update.csb lacks Text_updatePercent");
        return false;
    }
    m_percentLabel = makeLabel(updatingTexts, 28);
    m_percentLabel->setString("100");
    m_percentLabel->setPosition(percentPlace->getPosition());
    m_percentLabel->setString("0%");

    // The error label is created hidden and is shown only with text, by showErrorNow or
    // setErrorText.
    m_errorLabel = makeLabel(panelNode(UpdatePanel::Error), 24);
    m_errorLabel->setAnchorPoint(stage::Vec2(0.5F, 0.5F));
    m_errorLabel->setPosition(stage::Vec2(350, 276));
    m_errorLabel->setAlignment(stage::TextHAlignment::CENTER, stage::TextVAlignment::CENTER);
    m_errorLabel->setVisible(false);

    // Exit on the first panel ends the process at once, while the exits on the tile, offline and
    // end panels only set a flag for the conversation to act on.
    bindButton(panelNode(UpdatePanel::First), "Button_exit", [this] { exitNow(); });
    bindButton(panelNode(UpdatePanel::Tile), "Button_confirm", [this] { m_flags.m_exitChosen = true; });
    bindButton(panelNode(UpdatePanel::Offline), "Button_exit", [this] { m_flags.m_exitChosen = true; });
    bindButton(panelNode(UpdatePanel::Offline), "Button_offline", [this] { m_flags.m_openChosen = true; });
    m_updateButton->addTouchEventListener(
        [this](stage::Ref* sender, Widget::TouchEventType type) { onUpdateTouched(sender, type); });
    m_installButton->addTouchEventListener(
        [this](stage::Ref* sender, Widget::TouchEventType type) { onInstallTouched(sender, type); });
    m_pauseButton->addTouchEventListener(
        [this](stage::Ref* sender, Widget::TouchEventType type) { onPauseTouched(sender, type); });
    bindButton(updating, "Button_teach", [this] { m_flags.m_openMainProgram = true; });
    bindButton(panelNode(UpdatePanel::End), "Button_confirm", [this] { m_flags.m_exitChosen = true; });
    // The flag is set before the process ends, so a conversation thread waiting on it is woken
    // first.
    bindButton(panelNode(UpdatePanel::Error), "Button_exit", [this] {
        m_flags.m_errorAcknowledged = true;
        exitNow();
    });
    bindButton(m_tipLayer, "Button_yes", [this] { m_tipLayer->setVisible(false); });
    return true;
}

void UpdateScene::bindButton(Node* panel, const std::string& name, std::function<void()> action)
{
    // A missing button is logged and skipped, so the rest of the layout still works without it.
    auto* button = dynamic_cast<Widget*>(panel->getChildByName(name));
    if (button == nullptr) {
        stage::log("KV_Launcher: the layout has no button %s", name.c_str());
        return;
    }
    button->addTouchEventListener([action = std::move(action)](stage::Ref*, Widget::TouchEventType type) {
        // Only a finished touch triggers the action; began, moved and cancelled touches are
        // ignored.
        if (type == Widget::TouchEventType::ENDED) {
            action();
        }
    });
}

stage::Label* UpdateScene::makeLabel(Node* parent, float size)
{
    // Every label uses the bundled Regular.TTF from the resource folder and the screen's text
    // colour; the parent node holds the label.
    stage::Label* label = stage::Label::createWithTTF("", m_resourceFolder + "fonts/Regular.TTF", size);
    label->setTextColor(kTextColour);
    parent->addChild(label);
    return label;
}

void UpdateScene::exitNow()
{
    m_options.conversation.exitProcess(0);
}

// Touches and keys

void UpdateScene::onUpdateTouched(stage::Ref*, Widget::TouchEventType type)
{
    if (type != Widget::TouchEventType::ENDED) {
        return;
    }
    switchToUpdating(true);
    m_installStageText->setVisible(false);
    m_updateStageText->setVisible(true);
    m_updatingText->setVisible(true);
    m_installingText->setVisible(false);
}

void UpdateScene::onInstallTouched(stage::Ref*, Widget::TouchEventType type)
{
    if (type != Widget::TouchEventType::ENDED) {
        return;
    }
    // Programs of the same software are ended before the install starts; if any cannot be ended,
    // the screen shows the error directly, since this already runs on the main thread.
    if (!killSiblingPrograms(m_softwareName, m_options.conversation.endProcessByName)) {
        // No wait here: the main thread goes on, and the error panel's button ends the launcher.
        showErrorNow(std::string(launcher_texts::kSiblingsNotEnded));
        return;
    }
    switchToUpdating(false);
    m_installStageText->setVisible(true);
    m_updateStageText->setVisible(false);
    m_updatingText->setVisible(false);
    m_installingText->setVisible(true);
}

void UpdateScene::onPauseTouched(stage::Ref*, Widget::TouchEventType type)
{
    if (type == Widget::TouchEventType::ENDED) {
        togglePause();
    }
}

void UpdateScene::switchToUpdating(bool update)
{
    panelNode(UpdatePanel::Main)->setVisible(false);
    panelNode(UpdatePanel::Updating)->setVisible(true);
    panelNode(UpdatePanel::End)->setVisible(false);
    // Choosing update clears the pause flag, so a download starts unpaused; each flag assignment
    // counts as a change and wakes the waiting connection threads.
    if (update) {
        m_flags.m_updateChosen = true;
        m_flags.m_downloadPaused = false;
    } else {
        m_flags.m_installChosen = true;
    }
    // The pause button belongs only to update mode and the install-mode button only to install
    // mode; the H and Enter keys test the pause button's visibility to tell the two apart.
    m_pauseButton->setVisible(update);
    m_installModeButton->setVisible(!update);
}

void UpdateScene::togglePause()
{
    // The new state is the flag's inverse, and the button then shows the action it now offers:
    // from not paused, paused becomes true and the textures become btn_resume_normal.png and
    // btn_resume_press.png.
    const bool paused = !m_flags.m_downloadPaused;
    m_flags.m_downloadPaused = paused;
    const std::string look = paused ? "resume" : "pause";
    m_pauseButton->loadTextures(m_resourceFolder + "image/update/btn_" + look + "_normal.png",
                                m_resourceFolder + "image/update/btn_" + look + "_press.png", "",
                                stage::ui::TextureResType::LOCAL);
}

void UpdateScene::onKeyPressed(EventKeyboard::KeyCode code, stage::Event*)
{
    const auto visible = [this](UpdatePanel panel) { return panelNode(panel)->isVisible(); };
    switch (code) {
    case EventKeyboard::KeyCode::KEY_ESCAPE:
        // Escape ends the process at once on the first and version panels, but on the offline
        // panel it only sets the exit flag for the conversation to handle.
        if (visible(UpdatePanel::First)) {
            exitNow();
        } else if (visible(UpdatePanel::Offline)) {
            m_flags.m_exitChosen = true;
        } else if (visible(UpdatePanel::Main)) {
            exitNow();
        }
        break;
    case EventKeyboard::KeyCode::KEY_H:
        if (visible(UpdatePanel::Updating) && m_pauseButton->isVisible()) {
            m_flags.m_openMainProgram = true;
        }
        break;
    case EventKeyboard::KeyCode::KEY_ENTER:
        // The panels are tested in this order and the first visible one decides; the updating
        // panel is reached only when none of the others shows.
        if (visible(UpdatePanel::Tile)) {
            m_flags.m_exitChosen = true;
        } else if (visible(UpdatePanel::Offline)) {
            m_flags.m_openChosen = true;
        } else if (visible(UpdatePanel::Main)) {
            // Unlike the buttons: the stage texts stay, and install ends no sibling program.
            switchToUpdating(m_updateButton->isVisible());
        } else if (visible(UpdatePanel::End)) {
            m_flags.m_exitChosen = true;
        } else if (visible(UpdatePanel::Error)) {
            m_flags.m_errorAcknowledged = true;
        } else if (visible(UpdatePanel::Updating) && m_pauseButton->isVisible()) {
            togglePause();
        }
        break;
    default:
        break;
    }
}

// Changes requested by the status conversation

void UpdateScene::post(std::function<void()> change)
{
    // A change still queued when the screen goes is dropped.
    stage::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [alive = getAliveToken(), change = std::move(change)] {
            // The alive token expires once the scene is destroyed, so a change posted by a
            // connection thread never touches freed nodes.
            if (!alive.expired()) {
                change();
            }
        });
}

Node* UpdateScene::panelNode(UpdatePanel panel) const
{
    return m_panels[panelIndex(panel)];
}

void UpdateScene::hidePanelsNow()
{
    // The error panel is left out, so an error shown stays visible when a stage panel is shown
    // after it.
    for (const UpdatePanel panel : {UpdatePanel::First, UpdatePanel::Tile, UpdatePanel::Offline,
                                    UpdatePanel::Main, UpdatePanel::Updating, UpdatePanel::End}) {
        panelNode(panel)->setVisible(false);
    }
}

void UpdateScene::showErrorNow(const std::string& utf8Text)
{
    hidePanelsNow();
    panelNode(UpdatePanel::Error)->setVisible(true);
    m_errorLabel->setString(utf8Text);
    m_errorLabel->setVisible(true);
}

void UpdateScene::switchToPanel(UpdatePanel panel)
{
    // Hiding and showing happen in one posted change, so no frame is drawn with every panel
    // hidden.
    post([this, panel] {
        hidePanelsNow();
        panelNode(panel)->setVisible(true);
    });
}

void UpdateScene::showOffer(bool update)
{
    post([this, update] {
        m_updateButton->setVisible(update);
        m_updateText->setVisible(update);
        m_installButton->setVisible(!update);
        m_installText->setVisible(!update);
    });
}

void UpdateScene::showVersions(UpdatePanel panel, const std::string& localVersion,
                               const std::string& newVersion)
{
    // The strings are captured by value, because the caller's references may be gone when the main
    // thread runs the change.
    post([this, panel, localVersion, newVersion] {
        // versionSlot maps Main to 0, Updating to 1 and any other panel to 2, so a panel other
        // than these three writes the End panel's labels.
        const VersionLabels& labels = m_versionLabels[versionSlot(panel)];
        labels.local->setString(localVersion);
        labels.local->setVisible(true);
        labels.fresh->setString(newVersion);
        labels.fresh->setVisible(true);
    });
}

void UpdateScene::setPercentage(const std::string& text)
{
    post([this, text] { m_percentLabel->setString(text); });
}

void UpdateScene::showInstallingText()
{
    post([this] {
        m_updatingText->setVisible(false);
        m_installingText->setVisible(true);
    });
}

void UpdateScene::setErrorText(const std::string& utf8Text)
{
    // Only the label changes; the error panel itself is shown by switchToPanel(UpdatePanel::Error)
    // or showErrorNow.
    post([this, utf8Text] {
        m_errorLabel->setString(utf8Text);
        m_errorLabel->setVisible(true);
    });
}

void UpdateScene::showTip()
{
    post([this] { m_tipLayer->setVisible(true); });
}
