// The game's process-wide state after sign-in (region and application-server base, interface
// language, the chosen child and its token, flags the games touch) and the application-server
// requests: address building, JSON POST and the way back to the login page.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <rapidjson/document.h>

#include "platform/stage/http_request.h"
#include "shell/child_record.h"
#include "shell/song_record.h"

class GameManager {
public:
    // The process-wide state, made on first use and kept until the process ends. Main thread.
    static GameManager* getInstance();

    // Pages use getInstance; a separate object is for tests.
    GameManager();
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    // Server
    // Application-server base of the current region; rewritten by every getUrl.
    std::string getBaseUrl() const { return baseUrl_; }
    void setBaseUrl(std::string baseUrl) { baseUrl_ = std::move(baseUrl); }
    // 0 China, 1 Australia, 2 Malaysia; any other number keeps the current base.
    std::int32_t getRegion() const { return region_; }
    void setRegion(std::int32_t region) { region_ = region; }

    // Interface
    // 0 Chinese layouts and texts, any other value English.
    std::int32_t getLanguage() const { return language_; }
    void setLanguage(std::int32_t language) { language_ = language; }

    // Chosen child
    ChildRecord getChild() const { return child_; }
    void setChild(ChildRecord child) { child_ = std::move(child); }
    // The chosen child's token, sent as "tokenId".
    std::string getToken() const { return token_; }
    void setToken(std::string token) { token_ = std::move(token); }
    bool isChildChosen() const { return childChosen_; }
    void setChildChosen(bool chosen) { childChosen_ = chosen; }

    // Games
    // True makes the games' on-screen keys ignore touches.
    bool isKeyTouchDisabled() const { return keyTouchDisabled_; }
    void setKeyTouchDisabled(bool disabled) { keyTouchDisabled_ = disabled; }
    bool isGameRunning() const { return gameRunning_; }
    void setGameRunning(bool running) { gameRunning_ = running; }

    // Application-server requests
    // The current region's base followed by path, with nothing between them. Stores the
    // region's base as the current base first (regions 0 to 2 only).
    std::string getUrl(const std::string& path);
    // POSTs fields as one flat JSON object of strings (members in key order) to getUrl(path).
    // The callback runs on the main thread with the answer, also a failed one, unless target
    // (the waiting page; may be null) has been deleted by then or backToLogin came first.
    // Only the address is logged.
    void postJson(const std::string& path, const std::map<std::string, std::string>& fields,
                  stage::Ref* target, const stage::HttpResponseCallback& callback, const std::string& tag);
    // Drops every pending request (their callbacks never run) and shows a new GVScene with the
    // login page (screenMakers().loginPage) under message 999. Without a login page maker it
    // only drops requests.
    void backToLogin();

    // Program files
    // The running program's path, read on the first call (made at start-up) and kept; ""
    // when it cannot be read. Safe from any thread.
    static std::string exePath();
    // Folder of res/ and the sibling programs, ending in "/": exePath's folder unless set.
    std::string getInstallFolder() const { return installFolder_; }
    void setInstallFolder(std::string folder) { installFolder_ = std::move(folder); }

    // Song library
    // A song object of the song-library answer with the paths of its files below the install
    // folder's res/Song/TYPE/bookBOOK/ (file names from the MIDI name up to its first ".").
    // A song whose type, song name or MIDI name is no single path part gets no paths (logged);
    // absent texts read as "", absent numbers as -1, and a value that is no object as a song
    // of absent members.
    SongRecord parseSong(const rapidjson::Value& song) const;

    // Course-ware, videos and song packages (book and lesson count from 1)
    // Starts the install folder's KV_Browser.exe with the course-ware address of the book and
    // lesson for the chosen child as its one argument; the address is never logged. False
    // (logged) when the browser did not start.
    bool launchCourseWare(std::int32_t book, std::int32_t lesson);
    // Ends the running KV_Browser.exe and opens the lesson's video page in the desktop's
    // browser; false (traced, without its token) where there is none.
    bool openVideo(std::int32_t book, std::int32_t lesson);
    // Ends every KV_Browser.exe of this user, whatever the letter case of its name.
    static void killBrowsers();
    // Unpacks every entry of the zip below folder ("/" added when missing), then deletes the
    // zip in every case. False when the archive does not open, holds nothing, or an entry
    // fails: the song then counts as absent. Safe on a download thread.
    static bool unzipAndDelete(const std::string& zipPath, const std::string& folder);

private:
    std::string baseUrl_;
    std::int32_t region_ = 0;
    std::int32_t language_ = 0;
    ChildRecord child_;
    std::string token_;
    bool childChosen_ = false;
    bool keyTouchDisabled_ = false;
    bool gameRunning_ = false;
    std::string installFolder_;
};

// Region number of a region key: "ServerChinese" 0, "ServerAus" 1, "ServerMy" 2, any other -1.
std::int32_t regionNumber(const std::string& regionKey);
// Language number of a language key: "Chinese" 0, any other key 1.
std::int32_t languageNumber(const std::string& languageKey);
// The layout of the game's interface language: "<name>.csb" in Chinese, "<name>_en.csb" in
// English.
std::string languageLayoutFile(const std::string& name);
