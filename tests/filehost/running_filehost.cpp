/*
 * Starts the file server as a child process in a fresh temporary folder and waits until it listens
 * or ends; destruction sends SIGTERM, waits for the exit and removes the folder. pid_ is the state
 * all methods share: isRunning reaps an ended child and sets pid_ to -1, so the destructor signals
 * only a child not yet reaped, and openFileNames reads that pid's /proc fd links. Two free helpers
 * write test files and build patterned bytes.
 */
#include "tests/filehost/running_filehost.h"

#include "platform/os/whole_file.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/filehost/http_client.h"
#include "tests/support/child_process/tied_child.h"
#include "tests/support/polling/wait_for_exit.h"

namespace fs = std::filesystem;

RunningFilehost::RunningFilehost()
{
    // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable buffer; its result
    // names the new folder.
    std::string pattern = (fs::temp_directory_path() / "filehost-test-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    fs::create_directory(web());

    // Checked before the start, since another listener would answer in the program's place.
    EXPECT_FALSE(isListening()) << "something else already listens on port " << kFilehostPort;
    pid_ = startTiedChild(
        KV_FILEHOST_PROGRAM, {},
        {.workingFolder = folder_.string(), .standardError = (folder_ / "stderr.txt").string()});
    // The wait also ends when the program exits early, so it does not stall until timeout; the
    // next two checks tell which case happened.
    EXPECT_TRUE(
        waitUntil("KV_Filehost.exe to listen or end", [this] { return isListening() || !isRunning(); }));
    EXPECT_TRUE(isRunning()) << "KV_Filehost.exe ended: " << errorOutput();
    EXPECT_TRUE(isListening());
}

RunningFilehost::~RunningFilehost()
{
    // pid_ is not positive when the start failed or isRunning has already reaped the child.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        EXPECT_TRUE(waitForExit(pid_, "KV_Filehost.exe to end after SIGTERM"));
    }
    // The error_code overload keeps a removal failure from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string RunningFilehost::errorOutput() const
{
    return os::readWholeFile((folder_ / "stderr.txt").string()).value_or(std::string());
}

std::vector<std::string> RunningFilehost::openFileNames() const
{
    std::vector<std::string> names;
    std::error_code error;
    // Handles come and go while the program serves: one that went is skipped.
    for (fs::directory_iterator handle("/proc/" + std::to_string(pid_) + "/fd", error), end;
         !error && handle != end; handle.increment(error)) {
        if (auto target = fs::read_symlink(handle->path(), error); !error) {
            names.push_back(target.string());
        }
        error.clear();
    }
    return names;
}

bool RunningFilehost::isRunning()
{
    // With WNOHANG, waitpid returns 0 while the child runs; any other value, its pid or -1, is
    // taken as ended.
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) != 0) {
        pid_ = -1;  // ended and reaped: its number may belong to another process soon
    }
    return pid_ > 0;
}

void writeFile(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string patternBytes(std::size_t length)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        // Byte i is (7i + i/251) mod 256: i = 1 gives 7, and i = 251 gives (1757 + 1) & 0xff =
        // 222.
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    }
    return bytes;
}
