// The update engine's test bench: an install folder, the stand-in update server on a free
// port (network.json points there), and a recorder of the programs the engine starts.
#pragma once

#include "standin/update_package.h"
#include "standin/update_server.h"
#include "tests/support/http_server/running_http_server.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "tests/support/update_bench/fake_launcher.h"
#include "upgrader/json_text.h"
#include "upgrader/update_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>

// Relative to the install folder: install() writes version.json here, and the engine's version
// entries live under it.
inline const std::string kVersionBase = "res/Version/KV_Keyplay/";
// The main program's name the fake launcher gives: unique to the test process, because the
// install ends every process of that name.
inline const std::string kTestProgram = "KV_KeyplayTest" + std::to_string(::getpid());
inline const std::string kDecline = "{\"Exit\":true}";

// One call the engine made to its startProgram hook. The call is recorded here and nothing is
// actually started.
struct StartedProgram {
    std::string program;
    std::vector<std::string> arguments;
    std::string folder;
};

class UpdateEngineFlow : public ::testing::Test {
protected:
    // Order matters here. The routes are registered before the server starts, and the port is only
    // known once RunningHttpServer is emplaced. network.json's UPDATE_URL is built from that port,
    // so the file is written last.
    void SetUp() override
    {
        mUpdates.registerRoutes(mHttp);
        mRunning.emplace(mHttp);
        mPort = mRunning->port();
        ensureNetworkTestFile(mServer.path());
        mInstall.write("res/Version/network.json",
                       "{\"HTTP_POST_URL\":\"http://127.0.0.1:1\",\"UPDATE_URL\":\"" + baseUrl() + "\"}\n");
    }
    // Stops serving at the end of each test, before the destructor removes the temporary folders.
    void TearDown() override { mRunning.reset(); }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(mPort); }

    // The server's version list of the keyplay edition.
    void publishVersions(std::initializer_list<const char*> ids)
    {
        Json::Value list(Json::objectValue);
        list["update"] = Json::Value(Json::arrayValue);
        for (const char* id : ids) {
            Json::Value entry(Json::objectValue);
            entry["ID"] = id;
            entry["Link"] = baseUrl() + "/KV_Keyplay/" + id + "/update_list.json";
            entry["String"] = "";
            entry["Time"] = "";
            Json::Value wrapped(Json::objectValue);
            wrapped["updateJson"] = entry;
            list["update"].append(wrapped);
        }
        mServer.write("KV_Keyplay/KV_Keyplay.json", writeJsonLine(list));
    }

    void install(const std::string& version)
    {
        // The version text is inserted into the JSON without escaping, so it must not contain
        // quotes or backslashes.
        mInstall.write(kVersionBase + "version.json", "{\"id\":\"" + version + "\"}");
    }

    int run(FakeLauncher& launcher)
    {
        return runWith(launcher, [](UpdateEngineOptions&) {});
    }

    template <typename Adjust> int runWith(FakeLauncher& launcher, Adjust adjust)
    {
        // Zero waits keep the engine from pausing before install offers and after downloads. The
        // startProgram hook only records the call under mMutex, which started() also takes, and
        // reports success.
        UpdateEngineOptions options;
        options.engineFolder = mInstall.path();
        options.launcherPort = launcher.port();
        options.installOfferWait = std::chrono::milliseconds(0);
        options.afterDownloadPause = std::chrono::milliseconds(0);
        options.startProgram = [this](const std::string& program, const std::vector<std::string>& arguments,
                                      const std::string& folder) {
            const std::lock_guard lock(mMutex);
            mStarted.push_back({program, arguments, folder});
            return true;
        };
        // adjust runs after the defaults are set, so a test can override any of them.
        adjust(options);
        // The engine's argument is the edition name, "*", then the install path, which already
        // ends in "/".
        const int code = runUpdateEngine("KV_Keyplay*" + mInstall.path(), std::move(options));
        // Waiting up to 5 s for the close lets the launcher's thread record the last lines before
        // the test reads them. A timeout is only reported as a failure; the engine's exit code is
        // still returned.
        EXPECT_TRUE(launcher.waitForClose(std::chrono::seconds(5)));
        return code;
    }

    std::vector<StartedProgram> started()
    {
        // Returns a copy taken under the lock, so the caller can inspect it while the engine's
        // hook is still running.
        const std::lock_guard lock(mMutex);
        return mStarted;
    }

    void expectMainProgramStarted()
    {
        const auto programs = started();
        // An ASSERT in a helper returns only from this helper, so the calling test goes on after a
        // size mismatch.
        ASSERT_EQ(programs.size(), 1U);
        EXPECT_EQ(programs[0].program, mInstall.path() + kTestProgram + ".exe");
        EXPECT_THAT(programs[0].arguments, ::testing::ElementsAre("UpdateSuccess"));
        EXPECT_EQ(programs[0].folder, mInstall.path());
    }

    // The engine's log file in the install folder; empty when it was never written.
    std::string log() const { return mInstall.read("UpdateRecord.dll"); }

    TempFolder mInstall;
    TempFolder mServer;
    // Declared after mServer, so mServer's path already exists when mUpdates is constructed.
    UpdateServer mUpdates{mServer.path()};
    httplib::Server mHttp;
    // Held in an optional so the server starts in SetUp, after the routes are registered, and can
    // be stopped in TearDown.
    std::optional<RunningHttpServer> mRunning;
    int mPort = 0;
    std::mutex mMutex;
    std::vector<StartedProgram> mStarted;
};
