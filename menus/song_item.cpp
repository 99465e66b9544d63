/*
 * A song row in a list that can download its song, play a preview and start either game. initItem
 * builds the row from a layout and wires its buttons. The download button starts, pauses or
 * resumes a task keyed by the song's download URL, and update runs each frame only while polling
 * is on, reading progress, completion and failure from the manager. Expanding the row changes its
 * height and clipping and lays out the holding list again. Subclasses supply the needed file, the
 * game start and the log format.
 */
#include "menus/song_item.h"

#include "menus/gv_show_message_layer.h"
#include "menus/song_download.h"
#include "platform/stage/audio_engine.h"
#include "platform/stage/cs_loader.h"
#include "platform/stage/director.h"
#include "platform/stage/log.h"
#include "platform/stage/scene.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_list_view.h"
#include "shell/app_names.h"
#include "shell/download_manager.h"
#include "shell/game_manager.h"
#include "shell/screen_makers.h"
#include "shell/song_package.h"
#include "shell/sound_players.h"
#include "shell/text_convert.h"
#include "shell/text_format.h"

namespace {

const std::string kClickSound = "res/audio/Buttonclick.mp3";
// While the row is collapsed, the layout's point at 54% of its height sits at the row's origin;
// toggleExpanded switches between this anchor and (0, 0).
const stage::Vec2 kCollapsedAnchor(0, 0.54f);

template <typename Kind> Kind* childOf(const stage::Node* parent, const std::string& name)
{
    // A null parent or a child of another kind gives null, so the lookups can chain and be checked
    // once at the end.
    return parent != nullptr ? dynamic_cast<Kind*>(parent->getChildByName(name)) : nullptr;
}

}  // namespace

bool SongItem::isChinese() const
{
    // Language 0 selects the first text of each pair shown by the item.
    return GameManager::getInstance()->getLanguage() == 0;
}

bool SongItem::initItem(const SongRecord& song, const std::string& layout)
{
    if (!Widget::init()) {
        return false;
    }
    song_ = song;
    layoutNode_ = stage::CSLoader::createNode(layout);
    top_ = childOf<stage::ui::Layout>(childOf<stage::Node>(layoutNode_, "Panel_main"), "Panel_top");
    name_ = childOf<stage::ui::Text>(childOf<stage::Node>(top_, "Panel_name"), "musicName");
    download_ = childOf<stage::ui::Button>(top_, "Button_download");
    listen_ = childOf<stage::ui::Button>(top_, "Button_listen");
    auto* easy = childOf<stage::ui::Widget>(top_, "Button_easy");
    auto* diff = childOf<stage::ui::Widget>(top_, "Button_diff");
    // top_ needs no check of its own: if it is null, every lookup under it is null too, and so is
    // the whole chain when the layout fails to load.
    if (name_ == nullptr || download_ == nullptr || listen_ == nullptr || easy == nullptr ||
        diff == nullptr) {
        return false;
    }
    layoutNode_->setAnchorPoint(kCollapsedAnchor);
    addChild(layoutNode_);

    const std::string songName = ansiToUtf8(song_.songName);
    // Book 1, lesson 1 gets the demo title, and every other song shows its lesson number.
    if (song_.book == 1 && song_.lesson == 1) {
        name_->setString(formatText(isChinese() ? "体验课 %s" : "Demo %s", songName.c_str()));
    } else {
        name_->setString(
            formatText(isChinese() ? "第%d课 %s" : "Lesson %d %s", song_.lesson, songName.c_str()));
    }
    // Names wider than kNameWidth scroll 2 points left every 0.1 s. For example, a 300-point name
    // moves left until x reaches -300, then jumps back to 250.
    if (name_->getContentSize().width > kNameWidth) {
        schedule(
            [this](float) {
                const float x = name_->getPositionX();
                name_->setPositionX(x > -name_->getContentSize().width ? x - 2 : 250);
            },
            0.1f, "nameTicker");  // the scheduler takes no timer without a key
    }

    // The radial timer fills over the download button as update raises its percentage.
    progress_ = stage::ProgressTimer::create(stage::Sprite::create("res/other/xiazaizhong-liang.png"));
    progress_->setName("Protimer");
    progress_->setPosition(0, 0);
    progress_->setAnchorPoint(stage::Vec2(0, 0));
    progress_->setType(stage::ProgressTimer::Type::RADIAL);
    progress_->setMidpoint(stage::Vec2(0.5f, 0.5f));
    progress_->setPercentage(0);
    download_->addChild(progress_);
    download_->addTouchEventListener([this](stage::Ref*, TouchEventType type) { onDownloadTouched(type); });
    listen_->addTouchEventListener([this](stage::Ref*, TouchEventType type) { onListenTouched(type); });
    easy->addTouchEventListener(
        [this](stage::Ref*, TouchEventType type) { onGameTouched(Game::FallingNotes, type); });
    diff->addTouchEventListener(
        [this](stage::Ref*, TouchEventType type) { onGameTouched(Game::Staff, type); });

    // Clipping hides the top panel's overflow while the row is collapsed, and toggleExpanded turns
    // it off for the expanded row.
    top_->setClippingEnabled(true);
    setContentSize(stage::Size(kWidth, kCollapsedHeight));
    setTouchEnabled(true);
    // At build time this finds a file that is already present, or a download that is already
    // running, before any press.
    refreshDownloadState();
    return true;
}

void SongItem::toggleExpanded()
{
    if (collapsed_) {
        layoutNode_->setAnchorPoint(stage::Vec2(0, 0));
        top_->setClippingEnabled(false);
        setContentSize(stage::Size(kWidth, kExpandedHeight));
        collapsed_ = false;
    } else {
        layoutNode_->setAnchorPoint(kCollapsedAnchor);
        setContentSize(stage::Size(kWidth, kCollapsedHeight));
        top_->setClippingEnabled(true);
        collapsed_ = true;
    }
    // The holding list lays out again so the rows below follow the new height; a row outside a
    // list skips this.
    if (stage::ui::ListView* list = holdingList()) {
        list->doLayout();
    }
}

void SongItem::refreshDownloadState()
{
    const DownloadManager* downloads = DownloadManager::getInstance();
    // Once the file exists, polling stops and the button hides; update calls this every frame, so
    // completion is seen on the next frame.
    if (isSongFilePresent(song_.midiPath)) {
        stopUpdates();
        download_->setVisible(false);
    } else if (!downloads->isStopped(song_.downloadUrl) && downloads->exists(song_.downloadUrl)) {
        // A download started before this item was made (the list was rebuilt) is this item's
        // own: one press pauses it, and its failure is reported here.
        download_->setHighlighted(true);
        downloading_ = true;
        startUpdates();
    }
}

void SongItem::update(float)
{
    refreshDownloadState();
    const DownloadManager* downloads = DownloadManager::getInstance();
    // Only an item that has set downloading_ reports a failure.
    if (downloading_ && downloads->isFailed(song_.downloadUrl)) {
        showFailedDownload();
        return;
    }
    const double percent = downloads->getProgress(song_.downloadUrl);
    stage::log(progressLogFormat(), percent);
    // The manager's percentage drives the radial fill directly.
    progress_->setPercentage(static_cast<float>(percent));
}

void SongItem::showFailedDownload()
{
    GVshowMessageLayer::show(isChinese() ? "下载失败，请再试一次" : "Download failed, please try again");
    download_->setHighlighted(false);
    downloading_ = false;
    stopUpdates();
    // The fill is reset so that the next press starts from empty.
    progress_->setPercentage(0);
}

void SongItem::startUpdates()
{
    // updating_ pairs scheduleUpdate with unscheduleUpdate, so repeated starts or stops never
    // schedule twice.
    if (!updating_) {
        updating_ = true;
        scheduleUpdate();
    }
}

void SongItem::stopUpdates()
{
    if (updating_) {
        updating_ = false;
        unscheduleUpdate();
    }
}

void SongItem::onDownloadTouched(TouchEventType type)
{
    if (type != TouchEventType::ENDED) {
        return;
    }
    playEffect(kClickSound);
    DownloadManager* downloads = DownloadManager::getInstance();
    // A press during a download pauses it: the task is stopped but still exists, so the next press
    // resumes it.
    if (downloading_) {
        download_->setHighlighted(false);
        downloading_ = false;
        downloads->setStop(true, song_.downloadUrl);
        stopUpdates();
        return;
    }
    GameManager* state = GameManager::getInstance();
    // A stopped task that still exists is resumed; otherwise a new request is made.
    if (downloads->isStopped(song_.downloadUrl) && downloads->exists(song_.downloadUrl)) {
        downloads->setStop(false, song_.downloadUrl);
    } else if (!requestSongDownload(song_, state->getToken(), state->getUrl(kAppDownloadSources))) {
        showFailedDownload();  // the server's texts for it would leave the song's folder
        return;
    }
    download_->setHighlighted(true);
    downloading_ = true;
    startUpdates();
}

void SongItem::onListenTouched(TouchEventType type)
{
    // A cancelled touch goes to onListenCancelled and does not toggle the preview.
    if (type == TouchEventType::CANCELED) {
        onListenCancelled();
        return;
    }
    if (type != TouchEventType::ENDED) {
        return;
    }
    // This plays the click and, when the needed file is missing, shows the download message and
    // ends the handler.
    if (!isPlayableAfterClick()) {
        return;
    }
    // The new state is computed before the other rows are cleared, so a second press on the
    // playing row stops it.
    const bool listen = !listening_;
    if (stage::ui::ListView* list = holdingList()) {
        for (stage::ui::Widget* item : list->getItems()) {
            if (auto* other = dynamic_cast<SongItem*>(item); other != nullptr && other != this) {
                other->listening_ = false;
                other->listen_->setHighlighted(false);
            }
        }
    }
    listening_ = listen;
    listen_->setHighlighted(listening_);
    // All audio stops before a new preview starts, so at most one preview plays, and a press that
    // toggles off leaves silence.
    stage::AudioEngine::stopAll();
    if (listening_) {
        // The id is kept so that onExit can stop this preview.
        listenAudioId_ = playAudio(song_.mp3Path, false);
    }
}

void SongItem::onGameTouched(Game game, TouchEventType type)
{
    if (type != TouchEventType::ENDED) {
        return;
    }
    if (isPlayableAfterClick()) {
        startGame(game);
    }
}

bool SongItem::isPlayableAfterClick() const
{
    // The click sounds whether or not the file is present.
    playEffect(kClickSound);
    if (!isSongFilePresent(neededFile())) {
        GVshowMessageLayer::show(downloadFirstMessage());
        return false;
    }
    return true;
}

stage::ui::ListView* SongItem::holdingList() const
{
    const stage::Node* container = getParent();
    // The list is looked for at the item's grandparent; any other node there gives null.
    return dynamic_cast<stage::ui::ListView*>(container != nullptr ? container->getParent() : nullptr);
}

bool SongItem::openGame(Game game) const
{
    // The child plays both hands (the games start with both hands the player's): their tracks
    // are the song's play tracks, which the MIDI-mode voice choice mutes or keeps. The song
    // library leaves the choice empty, which would select none.
    SongRecord played = song_;
    played.hand = "All";
    stage::Layer* page = game == Game::FallingNotes
        ? makeScreen(screenMakers().fallingNotesGame, "fallingNotesGame", played)
        : makeScreen(screenMakers().staffGame, "staffGame", played);
    // A null page leaves the current scene running and returns false, so startGame lets a later
    // press try again.
    if (page == nullptr) {
        return false;
    }
    auto* scene = stage::Scene::create();
    scene->addChild(page);
    // The new scene holds only the game page.
    stage::Director::getInstance()->replaceScene(scene);
    return true;
}

void SongItem::onExit()
{
    Widget::onExit();
    // The preview stops when the row leaves the scene, for example when the list is rebuilt or the
    // page is replaced.
    stage::AudioEngine::stop(listenAudioId_);
}
