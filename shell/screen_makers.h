// The registry of screen makers: screens open each other in every direction (the dialog returns
// to the login page, the result screen opens the menus, sign-in and child profiles open each
// other), yet no library may include a higher one. Each screen's library registers its maker
// here at start-up; callers go through the registry. Main thread only.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "platform/stage/layer.h"
#include "shell/score_record.h"
#include "shell/song_record.h"

// One entry a screen. Every maker returns the new layer autoreleased, or null when its init
// fails; the caller adds it where the screen belongs. An entry nobody filled is empty.
struct ScreenMakers {
    // Sign-in (signin/)
    std::function<stage::Layer*()> loginPage;  // KVPLoginLayer::create

    // Child profiles (profiles/)
    std::function<stage::Layer*()> childChoice;  // KVPUserSelect::create
    std::function<stage::Layer*()> addChild;     // KVPAddUser::create

    // Menus (menus/)
    std::function<stage::Layer*()> homePage;    // GVHomePageLayer::create
    std::function<stage::Layer*()> modeChoice;  // GVSelectModelLayer::create
    // startOnLevelTab: true opens the level tab, false the initiation tab.
    std::function<stage::Layer*(bool startOnLevelTab)> courseList;  // GVCourseMusicLayer::create
    std::function<stage::Layer*()> freePlayList;                    // GVSelectMusicLayer::create

    // Play modes (play/)
    std::function<stage::Layer*(const SongRecord&)> fallingNotesGame;  // GameLayer::create
    std::function<stage::Layer*(const SongRecord&)> staffGame;         // StaffLayer::create
    std::function<stage::Layer*(const ScoreRecord&)> gameOver;         // GVSIngleGameOverLayer::create
};

// The process-wide registry; KV_Keyplay.exe's start-up fills it, tests fill what they need
// (ScopedScreenMakers restores it).
ScreenMakers& screenMakers();

// Logs that the screen's maker is missing; used by makeScreen.
void logMissingScreenMaker(std::string_view screen);

// Calls the entry with args: the new layer; null when its maker failed, or when the entry is
// empty (then one log line names screen).
//   auto* home = makeScreen(screenMakers().homePage, "homePage");
template <typename... Params, typename... Args>
stage::Layer* makeScreen(const std::function<stage::Layer*(Params...)>& maker, std::string_view screen,
                         Args&&... args)
{
    if (!maker) {
        logMissingScreenMaker(screen);
        return nullptr;
    }
    return maker(std::forward<Args>(args)...);
}

// Keeps a copy of the registry and puts it back when it goes: tests fill entries freely.
class ScopedScreenMakers {
public:
    ScopedScreenMakers()
        : saved_(screenMakers())
    {
    }
    ~ScopedScreenMakers() { screenMakers() = std::move(saved_); }
    ScopedScreenMakers(const ScopedScreenMakers&) = delete;
    ScopedScreenMakers& operator=(const ScopedScreenMakers&) = delete;

private:
    ScreenMakers saved_;
};
