/*
 * Sets up and tears down the screen-test fixture. The constructor points the XDG folders, user
 * defaults, file search paths, writable folder and working folder at the test's own home and
 * resets the sign-in singletons. The destructor undoes each of these from values saved as members.
 * Because both singletons outlive any one test, clearSignInState runs on entry and on exit; on
 * exit it hands back the play-effect object saved at construction.
 */
#include "tests/support/screen_fixture/screen_test.h"

#include <cstdlib>
#include <filesystem>

#include "platform/stage/file_utils.h"
#include "platform/stage/user_default.h"
#include "shell/game_manager.h"
#include "tests/support/polling/frames_until.h"

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and one set to empty both come back as empty, and restoreEnvironment
    // unsets the variable for empty, so only a non-empty value is ever put back.
    return value != nullptr ? value : "";
}

void restoreEnvironment(const char* name, const std::string& value)
{
    if (value.empty()) {
        unsetenv(name);
    } else {
        setenv(name, value.c_str(), 1);
    }
}

// The state stores live for the whole process: every test starts from their first values.
void clearSignInState(PlatformPlayEffect* sounds)
{
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    signIn->setLanguage("");
    signIn->setServer("");
    signIn->setListShown(false);
    signIn->setPhone("");
    signIn->setMail("");
    signIn->setUserId("");
    signIn->setToken("");
    signIn->setAccountType(0);
    signIn->setSignedIn(false);
    signIn->setChildren({});
    signIn->setChildIndex(0);
    signIn->setChildId("");
    signIn->setHeadImageData("");
    signIn->setChildHead("");
    signIn->setHeadImagePath("");
    // The implementation is cleared and the sound player becomes the caller's: the fixture's
    // recorder on entry, the saved player on exit.
    signIn->setImplement(nullptr);
    signIn->setPlayEffect(sounds);
    GameManager* game = GameManager::getInstance();
    game->setLanguage(0);
    game->setRegion(0);
    game->setBaseUrl("");
    game->setChild({});
    game->setToken("");
    game->setChildChosen(false);
}

}  // namespace

ScreenTest::ScreenTest()
    : savedConfigHome_(environment("XDG_CONFIG_HOME"))
    , savedDataHome_(environment("XDG_DATA_HOME"))
    , savedPlayEffect_(KVPLoginManager::getInstance()->getPlayEffect())
{
    setenv("XDG_CONFIG_HOME", (home.path() + "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "data").c_str(), 1);
    // Destroying the instance after the XDG folders move means the next instance is made with the
    // test's folders already in place.
    stage::UserDefault::destroyInstance();
    stage::FileUtils* files = stage::FileUtils::getInstance();
    savedSearchPaths_ = files->getSearchPaths();
    savedRoot_ = files->getDefaultResourceRootPath();
    files->setDefaultResourceRootPath(std::string(KV_BUILD_DIR) + "/");
    // The first-run file is the test's own: the build tree's stays as installed.
    home.write("info.json", R"({"first":false})");
    // home is listed first, ahead of the build tree's folders, which is how the test's own
    // info.json is meant to be found before any other.
    files->setSearchPaths({home.path(), "res/", "res", "passport"});
    files->setWritablePath(home.path() + "data/KV_Keyplay/");
    files->createDirectory(home.path() + "data/KV_Keyplay/");
    clearSignInState(&sounds);
    // Pages write files relative to the working folder.
    savedWorkingFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(home.path());
}

ScreenTest::~ScreenTest()
{
    // The working folder goes back first, while home (a member) still exists; members are
    // destroyed only after this body ends.
    std::filesystem::current_path(savedWorkingFolder_);
    clearSignInState(savedPlayEffect_);
    stage::FileUtils* files = stage::FileUtils::getInstance();
    files->setDefaultResourceRootPath(savedRoot_);
    files->setSearchPaths(savedSearchPaths_);
    files->setWritablePath("");
    stage::UserDefault::destroyInstance();
    restoreEnvironment("XDG_CONFIG_HOME", savedConfigHome_);
    restoreEnvironment("XDG_DATA_HOME", savedDataHome_);
}

bool ScreenTest::runFramesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    // The AssertionResult's message is dropped, so callers see only true or false.
    return static_cast<bool>(framesUntil(
        "the condition", done, [this] { driver.advanceFrames(1); }, limit));
}

stage::Layer* namedLayer(const std::string& name)
{
    auto* layer = stage::Layer::create();
    layer->setName(name);
    return layer;
}
