// The course-ware browser, the video page and the ending of browsers by name. Ending by name
// reaches every KV_Browser.exe of this user, so these tests run themselves again in a PID
// namespace of their own: they never end another test's browser on the same machine.
#include "shell/game_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/log.h"
#include "platform/os/process.h"
#include "platform/os/program_path.h"
#include "tests/support/pid_namespace/own_pid_namespace.h"
#include "tests/support/polling/wait_until.h"
#include "tests/support/temp_folder/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::optional<pid_t> pidOf(const std::string& name)
{
    for (const os::ProcessInfo& process : os::listProcesses().value_or(std::vector<os::ProcessInfo>{})) {
        if (process.name == name)
            return process.pid;
    }
    return std::nullopt;
}

class CourseWareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state_.setInstallFolder(folder_.path());
        state_.setRegion(9);  // keeps the base below
        state_.setBaseUrl("https://127.0.0.1:8443");
        ChildRecord child;
        child.token = "tok;$(id) \"x\"";
        state_.setChild(child);
        state_.setToken(child.token);
    }

    // A fake program under that name in the install folder, started with one argument.
    std::string startFake(const std::string& name)
    {
        fs::copy_file(KV_FAKE_PEER, folder_.path() + name);
        os::startDetached(folder_.path() + name, {"x"}, folder_.path());
        return name;
    }

    void expectNoTokenLogged() const
    {
        for (const std::string& line : log_.lines())
            EXPECT_EQ(line.find("tok;"), std::string::npos) << line;
    }

    TempFolder folder_;
    GameManager state_;
    os::LogCapture log_;
};

TEST_F(CourseWareTest, StartsTheBrowserWithTheAddressAsOneArgumentAndEndsBrowsersByName)
{
    if (!isInOwnPidNamespace())
        return;
    fs::copy_file(KV_FAKE_PEER, folder_.path() + "KV_Browser.exe");
    state_.launchCourseWare(2, 5);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(folder_.path() + "KV_Browser.exe.args"); }));
    EXPECT_EQ(
        folder_.read("KV_Browser.exe.args"),
        "https://127.0.0.1:8443/kovaro-app/app/lookCourseWareOnline/PC/CN/2/5?tokenId=tok;$(id) \"x\"\n");
    const auto browser = pidOf("KV_Browser.exe");
    ASSERT_TRUE(browser);
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(*browser) + "/cwd").string() + "/", folder_.path());

    // Ended whatever the letter case; names that only contain the program's name stay.
    for (const char* name : {"kv_browser.exe", "KV_BROWSER.EXE"})
        startFake(name);
    for (const char* name : {"xKV_Browser.exe", "KV_Browser.exe.old"})
        startFake(name);
    ASSERT_TRUE(waitUntil([&] { return pidOf("KV_BROWSER.EXE") && pidOf("KV_Browser.exe.old"); }));
    GameManager::killBrowsers();
    EXPECT_TRUE(waitUntil([&] { return !os::isProcessRunning("KV_Browser.exe"); }));
    EXPECT_TRUE(pidOf("xKV_Browser.exe"));
    EXPECT_TRUE(pidOf("KV_Browser.exe.old"));
    expectNoTokenLogged();
}

TEST_F(CourseWareTest, OpensTheVideoOfTheBooksGradeInTheDesktopBrowserAfterEndingTheCourseWare)
{
    if (!isInOwnPidNamespace())
        return;
    const std::string savedPath = std::getenv("PATH");
    fs::copy_file(KV_FAKE_PEER, folder_.path() + "xdg-open");
    ::setenv("PATH", folder_.path().c_str(), 1);
    const fs::path savedFolder = fs::current_path();
    fs::current_path(folder_.path());  // the opener, found by name, writes its arguments here
    startFake("KV_Browser.exe");
    ASSERT_TRUE(waitUntil([&] { return pidOf("KV_Browser.exe").has_value(); }));

    const struct {
        int book, grade;
    } cases[] = {{3, 1}, {4, 2}, {7, 2}, {8, 3}};
    for (const auto& item : cases) {
        state_.openVideo(item.book, 6);
        EXPECT_TRUE(waitUntil([&] { return fs::exists("xdg-open.args"); })) << item.book;
        EXPECT_EQ(folder_.read("xdg-open.args"),
                  "https://127.0.0.1:8443/kovaro-app/app/viewVideo?gradeId=" + std::to_string(item.grade) +
                      "&book=" + std::to_string(item.book) + "&lesson=6&tokenId=tok;$(id) \"x\"\n");
        fs::remove("xdg-open.args");
    }
    EXPECT_FALSE(os::isProcessRunning("KV_Browser.exe"));

    // Without an opener the page is traced, without its token.
    ::setenv("PATH", "/nonexistent", 1);
    log_.clear();
    state_.openVideo(1, 1);
    EXPECT_EQ(
        log_.lines(),
        std::vector<std::string>{
            "openUrl: no desktop opener (xdg-open) for https://127.0.0.1:8443/kovaro-app/app/viewVideo"});
    ::setenv("PATH", savedPath.c_str(), 1);
    fs::current_path(savedFolder);
    expectNoTokenLogged();
}

TEST(GameManagerExePath, IsTheRunningProgramAndItsFolderTheInstallFolder)
{
    EXPECT_EQ(GameManager::exePath(), os::programPath());
    EXPECT_EQ(GameManager().getInstallFolder(), os::installFolder());
}

}  // namespace
