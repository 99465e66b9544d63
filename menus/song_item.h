// A song of a song list: its name (scrolling when long), a download button with a radial
// progress, and, once expanded, buttons to listen and to start either game. The course list
// and free play derive their items from it and decide what the song needs and how a game
// starts.
#pragma once

#include <string>

#include "platform/stage/progress_timer.h"
#include "platform/stage/ui_button.h"
#include "platform/stage/ui_layout.h"
#include "platform/stage/ui_list_view.h"
#include "platform/stage/ui_text.h"
#include "platform/stage/ui_widget.h"
#include "shell/song_record.h"

class SongItem : public stage::ui::Widget {
public:
    static constexpr float kNameWidth = 300;
    static constexpr float kCollapsedHeight = 60;
    static constexpr float kExpandedHeight = 130;
    static constexpr float kWidth = 701;

    const SongRecord& getSong() const { return song_; }
    bool isCollapsed() const { return collapsed_; }
    bool isListening() const { return listening_; }
    bool isDownloading() const { return downloading_; }
    bool isUpdating() const { return updating_; }
    stage::ProgressTimer* getProgress() const { return progress_; }

    // Expands a collapsed item or collapses an expanded one, and lays its list out again.
    virtual void toggleExpanded();
    // Done (the MIDI file exists): the download button goes. Running (whoever started it):
    // highlighted, taken as this item's download, with per-frame updates of the progress.
    void refreshDownloadState();
    void update(float dt) override;
    void onExit() override;

protected:
    enum class Game { FallingNotes, Staff };

    bool initItem(const SongRecord& song, const std::string& layout);
    stage::Node* getTopPanel() const { return top_; }
    bool isChinese() const;
    // The file whose presence lets the song be listened to and played.
    virtual const std::string& neededFile() const = 0;
    // "Button_easy" (falling notes) or "Button_diff" (staff), after the click and the file check.
    virtual void startGame(Game game) = 0;
    // The log line of every progress update, with the percent.
    virtual const char* progressLogFormat() const = 0;
    // Listen's cancelled touch: the course item puts the highlight back (showListening).
    virtual void onListenCancelled() { }
    void showListening() { listen_->setHighlighted(listening_); }
    // Replaces the scene with a plain one holding the game for a copy of the song; false
    // (logged) when the game's maker is missing.
    bool openGame(Game game) const;

private:
    void onDownloadTouched(stage::ui::Widget::TouchEventType type);
    void onListenTouched(stage::ui::Widget::TouchEventType type);
    void onGameTouched(Game game, stage::ui::Widget::TouchEventType type);
    void startUpdates();
    void stopUpdates();
    // A failed download or unpack: the popup, the button plain again, ready to start anew.
    void showFailedDownload();
    // Plays the click; false (and the popup) when the song's needed file is not there.
    bool isPlayableAfterClick() const;
    // The list view that holds this item (its parent's parent), or null.
    stage::ui::ListView* holdingList() const;

    SongRecord song_;
    stage::Node* layoutNode_ = nullptr;
    stage::ui::Layout* top_ = nullptr;
    stage::ui::Text* name_ = nullptr;
    stage::ui::Button* download_ = nullptr;
    stage::ui::Button* listen_ = nullptr;
    stage::ProgressTimer* progress_ = nullptr;
    bool listening_ = false;
    int listenAudioId_ = 0;
    bool collapsed_ = true;
    bool downloading_ = false;
    bool updating_ = false;
};
