// The road once more as a family's hands take it: the installed KV_Keyplay.exe in its window on
// an X server of the test's own, against the stand-in server, driven only from outside by
// mouse and key events injected through XTest. Where to click comes from the layout files the
// game loads; each step waits for something the game shows or does (its log, its files, the
// window's picture settling) and leaves a picture of the screen in build/shots/road/.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "menus/song_item.h"
#include "profiles/kvp_user_select.h"
#include "platform/os/whole_file.h"
#include "platform/stage/cs_loader.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/image.h"
#include "platform/stage/node.h"
#include "platform/stage/test_driver.h"
#include "formkit/page_conventions.h"
#include "play/game_layer.h"
#include "play/staff_layer.h"
#include "tests/support/child_process/tied_child.h"
#include "tests/support/pid_namespace/own_pid_namespace.h"
#include "tests/support/polling/wait_for_exit.h"
#include "tests/support/polling/wait_until.h"
#include "tests/support/private_x_server/private_x_server.h"
#include "tests/support/standin_process/standin_process.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "tests/keyplay/x_hands.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Picture = XHands::Picture;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;
constexpr float kDesignWidth = 1920;
constexpr float kDesignHeight = 1080;
constexpr int kCoursePort = 55560;

// Where the pictures go: $KV_SHOTS_DIR/road when the contact sheet's script runs the test.
std::string shotsFolder()
{
    const char* sheet = std::getenv("KV_SHOTS_DIR");
    return (sheet != nullptr && *sheet != '\0' ? std::string(sheet) : std::string(KV_SHOTS_DEFAULT)) +
        "/road/";
}

// The game's layout files, read by the stage's own loader: nodes' places in design points.
class Layouts {
public:
    Layouts()
    {
        stage::FileUtils::getInstance()->addSearchPath(KV_BUILD_ROOT "/");
        stage::FileUtils::getInstance()->addSearchPath(KV_BUILD_ROOT "/res/");
    }
    // The centre of the named node, the layout's root at the screen's lower-left corner.
    // The sign-in and child pages show their layout's board scaled down in the screen's middle.
    void centresBoard(const std::string& file, const std::string& board) { boards_[file] = board; }

    stage::Vec2 centre(const std::string& file, const std::string& name) const
    {
        const stage::Node* node = find(file, name);
        return node != nullptr ? stage::TestDriver::centreOf(node) : stage::Vec2(-1, -1);
    }
    // A point given in the named node's own space, in the same space as the centres.
    stage::Vec2 inside(const std::string& file, const std::string& name, const stage::Vec2& point) const
    {
        const stage::Node* node = find(file, name);
        return node != nullptr ? node->convertToWorldSpace(point) : stage::Vec2(-1, -1);
    }
    // The named node's own size, in its own units.
    stage::Size size(const std::string& file, const std::string& name) const
    {
        const stage::Node* node = find(file, name);
        return node != nullptr ? node->getContentSize() : stage::Size();
    }

private:
    const stage::Node* find(const std::string& file, const std::string& name) const
    {
        stage::Node* root = stage::CSLoader::createNode(file);
        if (root != nullptr && boards_.count(file) != 0)
            centreBoard(root->seekByName(boards_.at(file)));
        stage::Node* node = root != nullptr ? root->seekByName(name) : nullptr;
        EXPECT_NE(node, nullptr) << name << " in " << file;
        return node;
    }

    stage::TestDriver driver_;  // the director the loader's pictures need
    std::map<std::string, std::string> boards_;
};

// The pixels two pictures differ in.
std::size_t differingPixels(const Picture& one, const Picture& other)
{
    if (one.size() != other.size())
        return std::max(one.size(), other.size()) / 4;
    std::size_t count = 0;
    for (std::size_t index = 0; index < one.size(); index += 4) {
        count += one[index] != other[index] || one[index + 1] != other[index + 1] ||
            one[index + 2] != other[index + 2];
    }
    return count;
}

// The loading layer dims the whole screen: the top left corner, the same on the sign-in and
// child pages and on a page before and after loading, shows whether it is there.
bool sameSkyCorner(const Picture& one, const Picture& other)
{
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const std::size_t at =
                (static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)) * 4;
            for (int channel = 0; channel < 3; ++channel) {
                if (std::abs(one[at + channel] - other[at + channel]) > 8)
                    return false;
            }
        }
    }
    return true;
}

// The home page and both games show a keyboard of white keys just above the screen's bottom
// edge (the games under a dark strip along the edge itself); the lists, the mode choice and the
// child pages show grass there, and the loading layer dims the keys to grey. So a picture with
// the white keys is one of those screens, not dimmed.
bool showsKeyboard(const Picture& picture)
{
    std::size_t white = 0;
    std::size_t all = 0;
    for (int y = kScreenHeight - 36; y < kScreenHeight - 20; ++y) {
        for (int x = 0; x < kScreenWidth; ++x, ++all) {
            const std::size_t at =
                (static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)) * 4;
            white += picture[at] > 225 && picture[at + 1] > 225 && picture[at + 2] > 225;
        }
    }
    return white * 2 > all;
}

// A window not drawn yet shows one colour.
bool isBlank(const Picture& picture)
{
    std::size_t others = 0;
    for (std::size_t index = 0; index < picture.size(); index += 4) {
        others += picture[index] != picture[0] || picture[index + 1] != picture[1] ||
            picture[index + 2] != picture[2];
    }
    return others < picture.size() / 4 / 100;
}

// The program installed as the install folder lays it out: the game beside res/ and passport/,
// and the stand-in's course-page browser.
void installGame(const std::string& folder)
{
    const auto recursive = fs::copy_options::recursive;
    fs::copy_file(KV_KEYPLAY_PROGRAM, folder + "KV_Keyplay.exe");
    fs::copy_file(KV_BROWSER_PROGRAM, folder + "KV_Browser.exe");
    fs::copy(KV_BUILD_ROOT "/passport", folder + "passport", recursive);
    // Songs other tests downloaded into the build tree stay there: this family has none yet.
    fs::create_directories(folder + "res/Song");
    for (const fs::directory_entry& entry : fs::directory_iterator(KV_BUILD_ROOT "/res")) {
        if (entry.path().filename() != "Song")
            fs::copy(entry.path(), folder + "res/" + entry.path().filename().string(), recursive);
    }
}

class RoadInAWindow : public ::testing::Test {
protected:
    // The X server, the stand-in and the pointer and keyboard on the server, once the test runs
    // in its own PID namespace.
    void SetUpRoad()
    {
        server_.emplace("1280x720x24");
        if (!server_->isInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server_->isRunning());
        hands_.emplace(server_->display(), kDesignWidth, kDesignHeight);
        ASSERT_TRUE(hands_->isOpen()) << "no XTest on " << server_->display();
        standin_.emplace(std::string(),
                         std::vector<std::string>{"--content", KV_STANDIN_CONTENT, "--course-socket",
                                                  "127.0.0.1:" + std::to_string(kCoursePort)});
        pointGameAt(*standin_);
        layouts_.centresBoard("passport/KovaPassport.csb", "notebook");
        layouts_.centresBoard("passport/UserSelect.csb", "openNotebook");
        fs::remove_all(shotsFolder());
        fs::create_directories(shotsFolder());
    }
    ~RoadInAWindow() override
    {
        if (HasFailure() && game_ > 0)
            std::fprintf(stderr, "The game's log:\n%s\n", gameLog().c_str());
        if (game_ > 0) {
            ::kill(game_, SIGTERM);
            EXPECT_TRUE(waitForExit(game_, "the game to end after SIGTERM"));
        }
    }

    // Starts the game the way the update chain does, its log into a file.
    void startGame()
    {
        installGame(install_.path());
        const std::string log = install_.path() + "game.log";
        const std::string folder = install_.path();
        ::setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder + "data").c_str(), 1);
        ::setenv("KV_STAGE_BACKEND", "sdl2", 1);
        ::setenv("KV_AUDIO_OUTPUT", "null", 1);
        ::setenv("KV_SYNTH_AUDIO", "null", 1);
        ::setenv("KV_BROWSER_MODE", "headless", 1);
        ::setenv("KV_BROWSER_END_DELAY_MS", "0", 1);
        game_ = startTiedChild(folder + "KV_Keyplay.exe", {"UpdateSuccess"},
                               {.workingFolder = folder, .standardOutput = log, .standardError = log});
    }
    std::string gameLog() const { return os::readWholeFile(install_.path() + "game.log").value_or(""); }
    // How often the game's log holds the text.
    std::size_t logged(const std::string& text) const
    {
        const std::string log = gameLog();
        std::size_t count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
            ++count;
        return count;
    }
    ::testing::AssertionResult loggedOnce(const std::string& what, const std::string& text,
                                          std::size_t before, std::chrono::milliseconds limit = 30s)
    {
        return waitUntil(
            what, [&] { return logged(text) > before; }, limit);
    }

    // Waits until the screen has changed from the last picture taken and then holds still for
    // half a second, and keeps that picture as the step's shot. Held: what moves on a lively
    // screen in that while (turning rays, floating notes) stays below two fifths of it, while a
    // scene fading in or out changes nearly every pixel; screens that do not move by themselves
    // hold to the pixel, but for a blinking cursor.
    // A new screen changes at least a quarter of the picture; typed text far less, yet more than
    // a blinking cursor.
    static constexpr std::size_t kNewScreen = kScreenWidth * kScreenHeight / 4;
    static constexpr std::size_t kTyped = 1500;
    static constexpr std::size_t kPart = kScreenWidth * kScreenHeight / 50;  // a tab, an open item
    static constexpr std::size_t kLively = kScreenWidth * kScreenHeight * 2 / 5;
    static constexpr std::size_t kStill = 300;
    // Between two looks at the screen: each grabs and compares the whole picture, and looking
    // every few milliseconds took a core from the game on a machine that had none to spare.
    static constexpr std::chrono::milliseconds kLookPause = 100ms;
    ::testing::AssertionResult settles(const std::string& step, std::size_t noticed = kNewScreen,
                                       std::size_t moving = kLively, std::chrono::milliseconds limit = 30s)
    {
        // The window may be caught in the middle of a frame's upload: a picture counts as held
        // when one taken half a second later still looks the same.
        Picture held = picture();
        Picture now = held;
        auto since = std::chrono::steady_clock::now();
        const auto result = waitUntil(
            "the screen to settle on " + step,
            [&] {
                now = picture();
                if (differingPixels(now, held) > moving) {
                    held = now;
                    since = std::chrono::steady_clock::now();
                    return false;
                }
                return std::chrono::steady_clock::now() - since >= 500ms && !isBlank(now) &&
                    differingPixels(now, shown_) > noticed;
            },
            limit, kLookPause);
        shoot(step, now);
        return result;
    }
    // Waits until the screen differs from the last shot (a screen that never stands still).
    ::testing::AssertionResult changes(const std::string& step, std::size_t noticed,
                                       std::chrono::milliseconds limit = 30s)
    {
        Picture now;
        const auto result = waitUntil(
            "the screen to change to " + step,
            [&] {
                now = picture();
                return differingPixels(now, shown_) > noticed;
            },
            limit, kLookPause);
        shoot(step, now);
        return result;
    }
    void shoot(const std::string& step, Picture picture)
    {
        shown_ = picture;
        char name[16];
        std::snprintf(name, sizeof name, "%02d_", ++shots_);
        stage::Image image;
        ASSERT_TRUE(image.initWithRawData(std::move(picture), kScreenWidth, kScreenHeight));
        EXPECT_TRUE(image.saveToFile(shotsFolder() + name + step + ".png"));
    }

    void click(const std::string& layout, const std::string& node) { click(layouts_.centre(layout, node)); }
    void click(const stage::Vec2& point) { hands_->click(point.x, point.y); }
    Picture picture() const
    {
        int width = 0;
        int height = 0;
        Picture pixels = hands_->picture(width, height);
        EXPECT_TRUE(width == kScreenWidth && height == kScreenHeight) << width << "x" << height;
        return pixels;
    }

    // The first song of the course list, at the top of its list; collapsed it is one bar, open
    // its buttons show below the bar. The list centres its items and may show them scaled.
    stage::Vec2 firstSong() const
    {
        const stage::Size list = layouts_.size("csb/GVCourseMusicLayer.csb", "ListView_music");
        return layouts_.inside("csb/GVCourseMusicLayer.csb", "ListView_music",
                               {list.width / 2, list.height - SongItem::kCollapsedHeight / 2});
    }
    stage::Vec2 openSongButton(const std::string& name) const
    {
        const stage::Size list = layouts_.size("csb/GVCourseMusicLayer.csb", "ListView_music");
        const stage::Vec2 inItem = layouts_.centre("csb/item/GVCourseMusicItem.csb", name);
        return layouts_.inside("csb/GVCourseMusicLayer.csb", "ListView_music",
                               {list.width / 2 - SongItem::kWidth / 2 + inItem.x,
                                list.height - SongItem::kExpandedHeight + inItem.y});
    }
    // The song's files below the install folder's res/Song, once downloaded.
    bool songDownloaded() const
    {
        int files = 0;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(install_.path() + "res/Song", error)) {
            const std::string extension = entry.path().extension().string();
            files += extension == ".mid" || extension == ".kova";
        }
        return files >= 2;
    }

    // Opens a game from the open song's button. The course list stays on screen, dimmed by the
    // loading layer, until the review is saved and the game has read the song (it logs the MIDI
    // file's path): a settled picture before that would be the waiting list, not the game.
    ::testing::AssertionResult openGame(const std::string& button)
    {
        const std::size_t songsRead = logged(".mid");
        click(openSongButton(button));
        const auto read = loggedOnce("the game to read the song", ".mid", songsRead);
        if (!read)
            return read;
        return waitUntil("the game's keyboard", [&] { return showsKeyboard(picture()); });
    }

    // Start on the home page. Its turning rays change more than a quarter of the screen between
    // two pictures, so the step waits for the keyboard strip to go before the mode choice counts.
    void leaveHomePage()
    {
        click("csb/GVHomePageLayer.csb", "Button_start");
        ASSERT_TRUE(waitUntil("the mode choice", [&] { return !showsKeyboard(picture()); }));
    }

    // Starts the song with Enter and plays on the screen's keys, one every 0.3 s, until the game
    // has judged `presses` of them (the falling notes log each; the staff game's cursor waits
    // for the right notes, chords of both hands among them, which one pointer cannot play, so
    // there the keys go round once); Escape then ends the song on the result screen.
    void playSomeNotes(const std::string& game, const std::string& layout, int firstKey, int lastKey,
                       std::size_t presses)
    {
        const std::size_t judged = logged("startTime");
        hands_->press(XHands::Key::Enter);
        int key = firstKey;
        auto next = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitUntil(
            "the game to judge the keys played",
            [&] {
                if (std::chrono::steady_clock::now() >= next) {
                    click(layout, "PianoKey" + std::to_string(key));
                    key = key == lastKey ? firstKey : key + 1;
                    next += 300ms;
                }
                return key == firstKey && logged("startTime") >= judged + presses;
            },
            60s));
        ASSERT_TRUE(changes(game + "_playing", kPart));
        const std::size_t results = logged("result screen:");
        hands_->press(XHands::Key::Escape);
        ASSERT_TRUE(loggedOnce("the result screen", "result screen:", results));
        ASSERT_TRUE(settles(game + "_result"));
    }

    std::optional<PrivateXServer> server_;
    std::optional<XHands> hands_;
    std::optional<StandinProcess> standin_;
    TempFolder install_;
    Layouts layouts_;
    pid_t game_ = -1;
    Picture shown_;
    int shots_ = 0;
};

}  // namespace

TEST_F(RoadInAWindow, AParentAndAChildTakeTheWholeRoadWithMouseAndKeys)
{
    if (!isInOwnPidNamespace())  // the game ends the course page's browser by name
        return;
    SetUpRoad();
    if (IsSkipped() || HasFatalFailure())
        return;

    startGame();
    ASSERT_TRUE(waitUntil(
        "the game's window", [&] { return hands_->findWindow("KV_Keyplay"); }, 60s));
    // A first start asks where the family lives, over the login page. The wait takes in the
    // game's start-up: on a machine whose cores were all taken, its first picture came 54 s
    // after its window.
    ASSERT_TRUE(settles("boot_page", kNewScreen, kStill, 120s));
    click("passport/BootPage.csb", "Panel");
    ASSERT_TRUE(settles("boot_page_language", kTyped, kStill));
    click("passport/BootPage.csb", "Panel");
    ASSERT_TRUE(settles("login", kNewScreen, kStill));

    // The parent signs in with a demo account.
    click("passport/KovaPassport.csb", "AccountTouchButton");
    hands_->type("13800138000");
    ASSERT_TRUE(settles("login_account", kTyped));
    click("passport/KovaPassport.csb", "PasswordTouchButton");
    hands_->type("demo1234");
    ASSERT_TRUE(settles("login_filled", kTyped));
    click("passport/KovaPassport.csb", "login");
    ASSERT_TRUE(loggedOnce("the sign-in", "/kovaro-passport/user/login", 0));
    ASSERT_TRUE(loggedOnce("the list of children", "/kovaro-passport/user/listSelectChildren", 0));
    // The loading layer stays until the children's pictures have come.
    const Picture signIn = shown_;
    ASSERT_TRUE(waitUntil(
        "the child choice without the loading layer",
        [&] {
            const Picture now = picture();
            return sameSkyCorner(now, signIn) && differingPixels(now, signIn) > kPart;
        },
        30s, kLookPause));
    ASSERT_TRUE(settles("child_choice", kPart));

    // The first child's card, where the child choice places it in its scroll view.
    click(layouts_.inside("passport/UserSelect.csb", "userView",
                          stage::Vec2(KVPUserSelect::kFirstCardX, KVPUserSelect::kCardY) +
                              layouts_.centre("passport/UserAccount.csb", "background")));
    ASSERT_TRUE(loggedOnce("the child chosen", "/kovaro-passport/user/selectChild", 0));
    // The chosen child's card stays under the loading layer until the home page comes.
    ASSERT_TRUE(waitUntil("the home page", [&] { return showsKeyboard(picture()); }));
    ASSERT_TRUE(settles("home"));
    leaveHomePage();
    ASSERT_TRUE(settles("mode_choice"));
    hands_->press(XHands::Key::Enter);
    ASSERT_TRUE(loggedOnce("the child's progress", "start=", 0));
    ASSERT_TRUE(settles("course_list"));
    click("csb/GVCourseMusicLayer.csb", "Button_level");
    ASSERT_TRUE(settles("course_list_songs", kPart));
    click(firstSong());
    ASSERT_TRUE(settles("song_open", kPart));

    // The download, over a connection cut once: it resumes, and the song's files arrive.
    standin_->setFault(R"({"path":"downloadSources","cutAfterBytes":30000,"times":1})");
    click(openSongButton("Button_download"));
    ASSERT_TRUE(changes("song_downloading", kTyped));
    ASSERT_TRUE(waitUntil(
        "the song's files", [&] { return songDownloaded(); }, 60s));
    ASSERT_TRUE(settles("song_downloaded", kTyped));

    // The falling-notes game, played on the screen's keys.
    ASSERT_TRUE(openGame("Button_easy"));
    ASSERT_TRUE(settles("falling_notes"));
    playSomeNotes("falling_notes", "res/csb/GameLayer.csb", 25, 32, 3);
    if (HasFatalFailure())
        return;

    // The staff game with the same song, reached from the result screen's song choice.
    std::size_t progress = logged("start=");
    click("csb/GVSIngleGameOverLayer.csb", "Button_chooseMusci");
    ASSERT_TRUE(loggedOnce("the child's progress", "start=", progress));
    ASSERT_TRUE(settles("course_list_again"));
    click(firstSong());
    ASSERT_TRUE(settles("song_open_again", kPart));
    ASSERT_TRUE(openGame("Button_diff"));
    ASSERT_TRUE(settles("staff_game"));
    playSomeNotes("staff_game", "csb/StaffGameLayer.csb", 40, 47, 0);
    if (HasFatalFailure())
        return;

    // A course page, ended from the page over the course port.
    click("csb/GVSIngleGameOverLayer.csb", "Button_gohome");
    ASSERT_TRUE(waitUntil("the home page", [&] { return showsKeyboard(picture()); }));
    ASSERT_TRUE(settles("home_again"));
    leaveHomePage();
    ASSERT_TRUE(settles("mode_choice_again"));
    progress = logged("start=");
    hands_->press(XHands::Key::Enter);
    ASSERT_TRUE(loggedOnce("the child's progress", "start=", progress));
    ASSERT_TRUE(settles("course_list_lessons"));
    const Picture lessons = shown_;
    click(firstSong());
    ASSERT_TRUE(loggedOnce("the course page's end", "the course page ended the course", 0));
    // The page's loading layer takes the keys until it goes.
    ASSERT_TRUE(waitUntil(
        "the loading layer to go", [&] { return sameSkyCorner(picture(), lessons); }, 30s, kLookPause));
    ASSERT_TRUE(settles("course_page_ended", 0));

    // Back to the child choice, where the parent signs out.
    hands_->press(XHands::Key::Escape);
    ASSERT_TRUE(settles("mode_choice_back"));
    click("res/csb/GVSelectModelLayer.csb", "Button_back");
    ASSERT_TRUE(settles("home_back"));
    click("csb/GVHomePageLayer.csb", "Button_back");
    ASSERT_TRUE(settles("child_choice_back"));
    click("passport/UserSelect.csb", "back");
    ASSERT_TRUE(loggedOnce("the sign-out", "/kovaro-passport/user/loginOut", 0));
    ASSERT_TRUE(settles("signed_out", kPart));
}
