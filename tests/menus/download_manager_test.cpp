/*
 * Tests song downloads through the DownloadManager singleton against a local PackageServer that
 * serves a test zip. A request for a song queues one task keyed by its downloadUrl, and its
 * download thread makes a length query and then transfer requests, saves <songName>.zip in the
 * MIDI file's folder, and unpacks it there. A task's state moves from Running to Finished, Failed
 * or Abandoned. The tests cover pausing, cut connections, refused answers, destroyAll and
 * duplicate zips. TearDown destroys the manager and waits until every download thread has released
 * its task, so the next test gets a fresh singleton.
 */
#include "shell/download_manager.h"
#include "menus/song_download.h"
#include "shell/song_library.h"

#include "platform/os/log.h"
#include "platform/os/whole_file.h"
#include "tests/support/package_server/package_server.h"
#include "tests/support/polling/wait_until.h"
#include "tests/support/temp_folder/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path)
{
    // A missing file reads as empty text, so comparisons fail instead of throwing.
    return os::readWholeFile(path).value_or(std::string());
}

class DownloadManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // By default, every test's server serves the real package.
        server.setPackage(package);
        fs::create_directories(folder.path() + "res/Song");
    }

    void TearDown() override
    {
        // Every download thread must have let go of its object before the next test.
        std::vector<std::weak_ptr<SongDownload>> downloads;
        for (const std::string& key : keys) {
            if (const auto task = DownloadManager::getInstance()->findTask(key)) {
                downloads.push_back(task->curlDown);
            }
        }
        DownloadManager::destroyAll();
        for (const auto& download : downloads) {
            // An expired pointer means the thread has released its SongDownload.
            EXPECT_TRUE(
                waitUntil("the download thread to let go of its task", [&] { return download.expired(); }));
        }
    }

    // song("Twinkle") gives the key "songs/Twinkle.zip" and the zip
    // ".../res/Song/pop/book1/Twinkle.zip". The key is recorded so that TearDown waits for its
    // thread.
    SongRecord song(const std::string& name, const std::string& book = "book1")
    {
        SongRecord record;
        record.songName = name;
        record.type = "pop";
        record.midName = name + ".mid";
        record.downloadUrl = "songs/" + name + ".zip";
        record.midiPath = folder.path() + "res/Song/pop/" + book + "/" + name + ".mid";
        keys.push_back(record.downloadUrl);
        return record;
    }

    bool request(const SongRecord& record)
    {
        return requestSongDownload(record, "tok", server.downloadUrl());
    }

    DownloadState stateOf(const std::string& key)
    {
        const auto task = DownloadManager::getInstance()->findTask(key);
        // An unknown key reads as Abandoned, so waitUntilEnded also stops when a task disappears.
        return task ? task->curlDown->mState.load() : DownloadState::Abandoned;
    }

    ::testing::AssertionResult waitUntilEnded(const std::string& key)
    {
        return waitUntil("the end of the download of " + key,
                         [&] { return stateOf(key) != DownloadState::Running; });
    }

    std::string songFolder() const { return folder.path() + "res/Song/pop/book1/"; }

    void expectUnpacked() const
    {
        // The zip's contents are unpacked beside the MIDI path. The downloaded zip is removed
        // afterwards.
        EXPECT_EQ(readFile(songFolder() + "twinkle.mid"), "MThd demo notes\n");
        EXPECT_EQ(readFile(songFolder() + "twinkle.kova"), "<kova demo staff/>\n");
        EXPECT_EQ(fs::file_size(songFolder() + "twinkle.mp3"), 3000u);
        EXPECT_FALSE(fs::exists(songFolder() + "Twinkle.zip"));
    }

    // Declared first, so it is destroyed last and also captures lines written while the server and
    // folder are torn down.
    const os::LogCapture log_;  // keeps the downloads' lines out of the test output
    const std::string package = readFile(KV_TEST_DATA_DIR "/song_package.zip");
    PackageServer server;
    TempFolder folder;
    std::vector<std::string> keys;
};

}  // namespace

TEST_F(DownloadManagerTest, DownloadsASongAndUnpacksItIntoItsFolder)
{
    const SongRecord twinkle = song("Twinkle");
    ASSERT_TRUE(request(twinkle));
    ASSERT_TRUE(waitUntilEnded(twinkle.downloadUrl));

    EXPECT_EQ(stateOf(twinkle.downloadUrl), DownloadState::Finished);
    expectUnpacked();
    DownloadManager* manager = DownloadManager::getInstance();
    // Unlike a failed task, a finished task stays in the manager.
    EXPECT_TRUE(manager->exists(twinkle.downloadUrl)) << "a finished task stays";
    EXPECT_DOUBLE_EQ(manager->getProgress(twinkle.downloadUrl), 100.0);
    EXPECT_FALSE(manager->isStopped(twinkle.downloadUrl));
    const std::vector<PackageRequest> requests = server.requests();
    // One length query and one transfer. The transfer's body is JSON carrying the token and the
    // song's path.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, R"({"tokenId":"tok","path":"songs/Twinkle.zip"})");
}

TEST_F(DownloadManagerTest, PausesAndResumesADownloadByKey)
{
    // Paced so that the download is still running when it is paused.
    server.setPace(64, 20ms);
    const SongRecord twinkle = song("Twinkle");
    ASSERT_TRUE(request(twinkle));
    DownloadManager* manager = DownloadManager::getInstance();
    ASSERT_TRUE(
        waitUntil("5% of the download", [&] { return manager->getProgress(twinkle.downloadUrl) > 5; }));

    // Counted before the pause, so later attempts can be told apart.
    const std::size_t attempts = server.packageRequestCount();
    manager->setStop(true, twinkle.downloadUrl);
    EXPECT_TRUE(manager->isStopped(twinkle.downloadUrl));
    EXPECT_TRUE(manager->exists(twinkle.downloadUrl));
    // A paused download keeps retrying and drops the bytes of every attempt: once the attempt
    // that was running has given way to the next, the file must not grow through another one.
    ASSERT_TRUE(
        waitUntil("an attempt after the pause", [&] { return server.packageRequestCount() > attempts; }));
    // Measured only after a new attempt has begun, so bytes from the attempt that was running at
    // the pause are already counted.
    const auto pausedSize = fs::file_size(songFolder() + "Twinkle.zip");
    ASSERT_TRUE(waitUntil("a second attempt after the pause",
                          [&] { return server.packageRequestCount() > attempts + 1; }));
    // A second attempt while paused adds nothing to the file, and the state stays Running.
    EXPECT_EQ(fs::file_size(songFolder() + "Twinkle.zip"), pausedSize);
    EXPECT_EQ(stateOf(twinkle.downloadUrl), DownloadState::Running);

    manager->setStop(false, twinkle.downloadUrl);
    // Pacing is removed so the resumed download finishes quickly.
    server.setPace(0, 0ms);
    ASSERT_TRUE(waitUntilEnded(twinkle.downloadUrl));
    EXPECT_EQ(stateOf(twinkle.downloadUrl), DownloadState::Finished);
    expectUnpacked();
}

TEST_F(DownloadManagerTest, ResumesAfterConnectionCutsAndUnpacksTheWholePackage)
{
    // Each connection is cut part way through, so the package arrives over several requests.
    server.setCutAfter(700);
    const SongRecord twinkle = song("Twinkle");
    ASSERT_TRUE(request(twinkle));

    ASSERT_TRUE(waitUntilEnded(twinkle.downloadUrl));
    EXPECT_EQ(stateOf(twinkle.downloadUrl), DownloadState::Finished);
    expectUnpacked();
    // At least five requests show that the transfer resumed after cuts instead of finishing in one
    // go.
    EXPECT_GE(server.packageRequestCount(), 5u);
}

TEST_F(DownloadManagerTest, MarksRefusedAndBrokenDownloadsFailedAndStartsThemAgain)
{
    struct Fault {
        const char* name;
        void (*apply)(PackageServer&);
    };
    const Fault faults[] = {
        {"refused length", [](PackageServer& s) { s.setLengthAnswer("0"); }},
        {"error status", [](PackageServer& s) { s.setPackageStatus(404); }},
        {"forbidden", [](PackageServer& s) { s.setPackageStatus(403); }},
        {"no zip", [](PackageServer& s) { s.setPackage(std::string(5000, 'x')); }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        const SongRecord twinkle = song("Twinkle");
        // Each fault gets its own fresh server. The fixture's server stays good for the restart
        // below.
        PackageServer broken;
        broken.setPackage(package);
        fault.apply(broken);
        DownloadManager* manager = DownloadManager::getInstance();
        ASSERT_TRUE(requestSongDownload(twinkle, "tok", broken.downloadUrl()));
        ASSERT_TRUE(waitUntilEnded(twinkle.downloadUrl));

        EXPECT_EQ(stateOf(twinkle.downloadUrl), DownloadState::Failed);
        EXPECT_TRUE(manager->isFailed(twinkle.downloadUrl));
        // A failed task is dropped from the manager: it no longer exists, yet reads as failed and
        // stopped with zero progress.
        EXPECT_FALSE(manager->exists(twinkle.downloadUrl));
        EXPECT_TRUE(manager->isStopped(twinkle.downloadUrl));
        EXPECT_EQ(manager->getProgress(twinkle.downloadUrl), 0.0);
        EXPECT_FALSE(fs::exists(songFolder() + "twinkle.mid"));
        EXPECT_FALSE(fs::exists(songFolder() + "Twinkle.zip")) << "a refused download leaves no file";

        // request() uses the fixture's good server.
        ASSERT_TRUE(request(twinkle)) << "a failed song can be started again";
        ASSERT_TRUE(waitUntilEnded(twinkle.downloadUrl));
        EXPECT_EQ(stateOf(twinkle.downloadUrl), DownloadState::Finished);
        expectUnpacked();
        DownloadManager::destroyAll();
        // Clears the previous round's files: otherwise the check that no MIDI file exists would
        // fail on the next fault.
        fs::remove_all(songFolder());
    }
}

TEST_F(DownloadManagerTest, DestroyAllGivesUpRunningDownloadsAndLeavesAnEmptyManager)
{
    // Paced so that both downloads are still running when destroyAll is called.
    server.setPace(64, 20ms);
    const SongRecord first = song("Twinkle");
    const SongRecord second = song("Lullaby", "book2");
    ASSERT_TRUE(request(first));
    ASSERT_TRUE(request(second));
    DownloadManager* manager = DownloadManager::getInstance();
    ASSERT_TRUE(waitUntil("5% of both downloads", [&] {
        return manager->getProgress(first.downloadUrl) > 5 && manager->getProgress(second.downloadUrl) > 5;
    }));
    // Holding these pointers keeps the downloads alive for inspection after the manager is gone.
    std::vector<std::shared_ptr<SongDownload>> downloads{manager->findTask(first.downloadUrl)->curlDown,
                                                         manager->findTask(second.downloadUrl)->curlDown};

    DownloadManager::destroyAll();

    // No download thread runs any more: each has ended and let go of its download.
    for (const auto& download : downloads) {
        EXPECT_TRUE(download->mAbort);
        EXPECT_EQ(download->mState, DownloadState::Abandoned);
        EXPECT_FALSE(download->mDone);
        // A use count of 1 means only the test still holds the download: its thread has released
        // it.
        EXPECT_EQ(download.use_count(), 1);
    }
    EXPECT_GT(fs::file_size(songFolder() + "Twinkle.zip"), 0u) << "the partial zip stays";
    EXPECT_FALSE(fs::exists(songFolder() + "twinkle.mid"));
    // A new singleton answers for the old keys as for unknown ones.
    DownloadManager* fresh = DownloadManager::getInstance();
    EXPECT_FALSE(fresh->exists(first.downloadUrl));
    EXPECT_TRUE(fresh->isStopped(first.downloadUrl));
    EXPECT_EQ(fresh->getProgress(second.downloadUrl), 0.0);
    EXPECT_FALSE(fresh->findTask(first.downloadUrl).has_value());
}

TEST_F(DownloadManagerTest, AnswersForAnUnknownKeyAsForNoDownload)
{
    DownloadManager* manager = DownloadManager::getInstance();
    // An unknown key reads as stopped and not existing, not failed, with zero progress.
    EXPECT_TRUE(manager->isStopped("songs/none.zip"));
    EXPECT_FALSE(manager->exists("songs/none.zip"));
    EXPECT_FALSE(manager->isFailed("songs/none.zip"));
    EXPECT_EQ(manager->getProgress("songs/none.zip"), 0.0);
}

TEST_F(DownloadManagerTest, QueuesEachZipFileOnce)
{
    server.setPace(64, 20ms);
    const SongRecord twinkle = song("Twinkle");
    // The copy differs only in key, so it would save to the same Twinkle.zip.
    SongRecord sameZip = twinkle;
    sameZip.downloadUrl = "songs/other.zip";
    keys.push_back(sameZip.downloadUrl);
    ASSERT_TRUE(request(twinkle));
    // The duplicate request still returns true but queues no task.
    ASSERT_TRUE(request(sameZip));

    DownloadManager* manager = DownloadManager::getInstance();
    EXPECT_TRUE(manager->exists(twinkle.downloadUrl));
    EXPECT_FALSE(manager->exists(sameZip.downloadUrl));
    ASSERT_TRUE(waitUntilEnded(twinkle.downloadUrl));
    // Only the first task reached the server.
    EXPECT_EQ(server.requests().size(), 2u) << "one length query and one transfer";
}

TEST(SongDownloadRequest, BuildsTheTaskFromTheSongRecord)
{
    SongRecord record;
    record.songName = "Für Elise";
    record.type = "teach";
    record.midName = "elise.mid";
    record.downloadUrl = "music/\"elise\".zip";
    record.midiPath = "/opt/kv/res/Song/teach/book3/elise.mid";

    // The token holds a backslash and the path holds quotes, so the body below shows both escaped.
    const std::optional<DownloadTask> task = makeSongDownloadTask(record, "t\\k", "http://127.0.0.1:1/x");

    ASSERT_TRUE(task.has_value());
    // The unzip folder is the MIDI path's folder, and the save path adds the song name with
    // ".zip", keeping the non-ASCII name.
    EXPECT_EQ(task->unzipPath, "/opt/kv/res/Song/teach/book3/");
    EXPECT_EQ(task->savePath, "/opt/kv/res/Song/teach/book3/Für Elise.zip");
    EXPECT_EQ(task->postBody, R"({"tokenId":"t\\k","path":"music/\"elise\".zip"})");
    EXPECT_EQ(task->key, "music/\"elise\".zip");
    EXPECT_EQ(task->url, "http://127.0.0.1:1/x");
    // No download object exists until the task is started.
    EXPECT_EQ(task->curlDown, nullptr);
}

TEST(SongDownloadRequest, RefusesServerTextsThatAreNoSinglePathPart)
{
    // Each value is rejected on its own and in each of the three fields in turn: empty text, dot
    // names, separators, control characters and DEL.
    for (const char* bad : {"", ".", "..", "../../etc", "a/b", "a\\b", "bad\nname", "tab\tname", "del\x7f"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(isSinglePathPart(bad));
        for (int field = 0; field < 3; ++field) {
            SongRecord record;
            record.songName = "Song";
            record.type = "pop";
            record.midName = "song.mid";
            record.midiPath = "/opt/kv/res/Song/pop/book1/song.mid";
            (field == 0 ? record.songName : field == 1 ? record.type : record.midName) = bad;
            EXPECT_FALSE(makeSongDownloadTask(record, "tok", "http://127.0.0.1:1/x").has_value()) << field;
        }
    }
    // The explicit length of 13 (8 + 1 + 4) keeps the embedded NUL, which a C string would cut
    // off.
    EXPECT_FALSE(isSinglePathPart(std::string("song.mid\0.txt", 13)));  // as a JSON "\u0000" reads
    // Dots inside a name, spaces, parentheses and non-ASCII letters are allowed.
    EXPECT_TRUE(isSinglePathPart("Für Elise (v2)..final"));
}
