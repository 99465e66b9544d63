/*
 * Checks the desktop helpers: showing a window by title, message boxes that are only logged, the
 * open-file dialog that only a hook can answer, and runAndRead. A window can be shown through a
 * callback registered by this program or, for another program's window, through X11. DesktopTest
 * clears DISPLAY for each test and restores it afterwards, so the headless paths run unless a test
 * starts its own X server. Its LogCapture lets tests look for traced lines.
 */
#include "platform/os/dialogs.h"
#include "platform/os/log.h"
#include "platform/os/process.h"
#include "platform/os/windows.h"
#include "tests/support/private_x_server/private_x_server.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>

namespace {

// Runs each test with a chosen DISPLAY (none by default) and captures the log.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps the old DISPLAY, if there was one, so TearDown can restore it exactly, including
        // leaving it unset.
        if (const char* display = std::getenv("DISPLAY")) {
            savedDisplay = display;
        }
        ::unsetenv("DISPLAY");
    }
    void TearDown() override
    {
        if (savedDisplay) {
            ::setenv("DISPLAY", savedDisplay->c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }
    bool logged(std::string_view part) const { return log.contains(part); }

    os::LogCapture log;
    std::optional<std::string> savedDisplay;
};

struct DisplayCloser {
    // Lets unique_ptr close the X connection when the test ends, on every return path.
    void operator()(Display* display) const { XCloseDisplay(display); }
};

}  // namespace

TEST_F(DesktopTest, OwnWindowsAreShownThroughTheirRegistration)
{
    std::vector<std::pair<os::WindowShow, os::WindowFront>> calls;
    {
        // The registration lives only inside this block, and its callback records every request
        // that reaches it.
        const os::WindowRegistration registration =
            os::registerWindow("KV_Keyplay", [&](os::WindowShow show, os::WindowFront front) {
                calls.emplace_back(show, front);
            });
        EXPECT_EQ(os::showWindow("KV_Keyplay", os::WindowShow::Maximized, os::WindowFront::Bring),
                  os::ShowResult::OwnWindow);
        // The trailing space makes the title differ, so the registration is not used, and with no
        // display the result is NoDisplay.
        EXPECT_EQ(os::showWindow("KV_Keyplay ", os::WindowShow::Normal, os::WindowFront::Leave),
                  os::ShowResult::NoDisplay);
    }
    // Only the first call reached the callback.
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0], std::pair(os::WindowShow::Maximized, os::WindowFront::Bring));
    // Once the registration is gone the window is looked for elsewhere; headless, that is traced.
    EXPECT_EQ(os::showWindow("KV_Keyplay", os::WindowShow::Normal, os::WindowFront::Leave),
              os::ShowResult::NoDisplay);
    EXPECT_TRUE(logged("no display to show window \"KV_Keyplay\" (normal)"));
}

TEST_F(DesktopTest, RaisesAnotherProgramsWindowThroughX11)
{
    const PrivateXServer server;  // sets DISPLAY
    // Skips rather than fails where Xvfb is absent; once it is installed, a failure to start
    // counts as an error.
    if (!server.isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    ASSERT_TRUE(server.isRunning()) << "Xvfb did not start";
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(server.display().c_str()));
    ASSERT_TRUE(display) << "cannot open " << server.display();
    // The test never maps this window, so finding it viewable later shows that showWindow mapped
    // it.
    const Window window =
        XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 0, 0, 64, 48, 0, 0, 0);
    XStoreName(display.get(), window, "KV_Keyplay");
    // XSync makes the server create and name the window before showWindow looks for it.
    XSync(display.get(), False);

    EXPECT_EQ(os::showWindow("KV_Keyplay", os::WindowShow::Maximized, os::WindowFront::Bring),
              os::ShowResult::OtherProgram);
    // A title that no window has gives NotFound rather than NoDisplay, since a display is now
    // available.
    EXPECT_EQ(os::showWindow("KV_Other", os::WindowShow::Normal, os::WindowFront::Leave),
              os::ShowResult::NotFound);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display.get(), window, &attributes);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_TRUE(logged("raised window \"KV_Keyplay\" (maximised, to the front) through X11"));
}

TEST_F(DesktopTest, MessageBoxesAreLoggedAndNeverWait)
{
    os::showMessageBox("text", "ServerSC", os::MessageIcon::Error);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"message box [ServerSC] text"});
}

TEST_F(DesktopTest, TheOpenFileDialogIsAnsweredByTheHookOrNotAtAll)
{
    // With no hook set, the dialog gives no value and logs why.
    EXPECT_EQ(os::openFileDialog("Picture", {"*.png"}), std::nullopt);
    EXPECT_TRUE(logged("no dialog can be shown for \"Picture\""));
    std::vector<std::string> seenPatterns;
    os::setFileDialogHook([&](std::string_view, const std::vector<std::string>& patterns) {
        seenPatterns = patterns;
        return std::optional<std::string>("/home/me/a b.png");
    });
    EXPECT_EQ(os::openFileDialog("Picture", {"*.png", "*.jpg"}), "/home/me/a b.png");
    EXPECT_EQ(seenPatterns, (std::vector<std::string>{"*.png", "*.jpg"}));
    // Clears the hook so that later tests see the default again.
    os::setFileDialogHook({});
}

TEST(RunAndRead, CollectsOutputAndExitCode)
{
    // Exit code 3 comes back as the result's exitCode, not as a failure; only a program that
    // cannot be started gives no value.
    const auto finished = os::runAndRead("sh", {"-c", "echo 'a b'; exit 3"});
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->output, "a b\n");
    EXPECT_EQ(finished->exitCode, 3);
    EXPECT_FALSE(os::runAndRead("no-such-program-in-path", {}));
}
