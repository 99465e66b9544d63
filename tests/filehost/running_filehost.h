// KV_Filehost.exe started for a test in a fresh temporary folder with a "web" folder, ended
// (SIGTERM) and cleaned away when the object goes, and ended with the test process however that
// ends. Its standard error goes to a file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

class RunningFilehost {
public:
    RunningFilehost();  // fails the test (gtest fatal failure) when the program does not listen
    ~RunningFilehost();
    RunningFilehost(const RunningFilehost&) = delete;
    RunningFilehost& operator=(const RunningFilehost&) = delete;

    const std::filesystem::path& folder() const { return folder_; }  // the working folder
    std::filesystem::path web() const { return folder_ / "web"; }
    std::string errorOutput() const;
    // The names of the files the program holds open (the targets of its /proc fd links).
    std::vector<std::string> openFileNames() const;
    bool isRunning();

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
};

// A test suite that shares one running program among its tests.
class FilehostSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { filehost_ = std::make_unique<RunningFilehost>(); }
    static void TearDownTestSuite() { filehost_.reset(); }
    static std::filesystem::path web() { return filehost_->web(); }

    static inline std::unique_ptr<RunningFilehost> filehost_;
};

// Writes bytes to path, making its folders.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// length bytes of a fixed pattern that differs at every offset of a short range.
std::string patternBytes(std::size_t length);
