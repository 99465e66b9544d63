/*
 * Tests CurlDown against a local package server: whole and resumed JSON POST downloads, retries,
 * refusals, pausing, giving up, the synchronous GET download, the progress thread and speed
 * formatting. A whole download first posts to the length endpoint, then posts to the transfer
 * endpoint and resumes from the local file length with a Range header. The server records each
 * request and can be told to cut, pace, hold, ignore ranges or answer with error statuses.
 * ProbeDown subclasses CurlDown to record progress and finish calls and to run a single attempt
 * directly.
 */
#include "shell/curl_down.h"

#include "platform/os/log.h"
#include "tests/support/package_server/package_server.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "tests/support/polling/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The same body is posted to both the length query and the transfer, and the tests check that it
// arrives unchanged.
constexpr const char* kBody = R"({"tokenId":"t0k","path":"song/a.zip"})";

std::string randomBytes(std::size_t size)
{
    // Seeded with the size, so the same size gives the same bytes on every run and failures
    // repeat.
    std::mt19937 generator(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

// Records what the download tells its owner.
class ProbeDown : public CurlDown {
public:
    void onProgress(double percent) override
    {
        const std::lock_guard lock(mutex);
        // Progress can arrive from the transfer's thread while the test reads it, so the list is
        // guarded by the mutex.
        percents.push_back(percent);
    }
    void onFinished(bool success) override
    {
        ++finishedCalls;
        // Calls the base so the download's own finish handling still runs after the count.
        CurlDown::onFinished(success);
    }
    // One attempt of the transfer, without the length query of a whole download.
    bool attemptOnce(const std::string& localPath, const std::string& url, const std::string& body)
    {
        // Sets the members a whole download sets before its attempts, since attempt is called here
        // without that setup.
        mLocalPath = localPath;
        mUrl = url;
        return attempt(body);
    }
    std::vector<double> progress()
    {
        const std::lock_guard lock(mutex);
        // Returns a copy taken under the lock, so the caller can iterate while the transfer still
        // reports.
        return percents;
    }

    std::mutex mutex;
    std::vector<double> percents;
    std::atomic<int> finishedCalls{0};
};

class CurlDownTest : public ::testing::Test {
protected:
    void SetUp() override { server.setPackage(package); }
    // A test that stopped early leaves no download retrying for ever.
    void TearDown() override { down.giveUp(); }

    void downloadInBackground()
    {
        // std::launch::async runs the download on a thread of its own, and the destructor of the
        // returned future waits for it to end.
        background = std::async(std::launch::async,
                                [this] { return down.download(zipPath(), server.downloadUrl(), kBody); });
    }
    // The background download's result once it ends within the limit; nothing otherwise.
    std::optional<bool> backgroundResult(std::chrono::seconds limit = 30s)
    {
        if (background.wait_for(limit) != std::future_status::ready)
            return std::nullopt;
        // A future's get may be called only once, so each test reads the result at most once.
        return background.get();
    }

    std::string zipPath() const { return folder.path() + "song.zip"; }
    std::string received() const { return folder.read("song.zip"); }

    const os::LogCapture log_;  // keeps the transfers' lines out of the test output
    const std::string package = randomBytes(100000);
    PackageServer server;
    TempFolder folder;
    ProbeDown down;
    std::future<bool> background;  // last: it ends before what it uses goes
};

}  // namespace

TEST_F(CurlDownTest, DownloadsAFileFromScratchWithTheJsonPost)
{
    EXPECT_TRUE(down.download(zipPath(), server.downloadUrl(), kBody));

    EXPECT_EQ(received(), package);
    EXPECT_TRUE(down.mDone);
    EXPECT_EQ(down.finishedCalls, 1);
    EXPECT_DOUBLE_EQ(down.mPercent, 100.0);
    EXPECT_EQ(down.mFileLenth, 100000.0);
    const std::vector<PackageRequest> requests = server.requests();
    // The length query comes first and the transfer second.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/kovaro-app/app/downloadSourcesLength");
    EXPECT_EQ(requests[1].path, "/kovaro-app/app/downloadSources");
    for (const PackageRequest& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.body, kBody);
        EXPECT_EQ(request.headers.at("content-type"), "application/json");
        EXPECT_EQ(request.headers.at("charset"), "utf-8");
        // A download from scratch sends no Range header.
        EXPECT_EQ(request.headers.count("range"), 0u);
    }
}

TEST_F(CurlDownTest, ResumesAPostFromTheLocalFileLengthWithARangeHeader)
{
    folder.write("song.zip", package.substr(0, 1000));

    EXPECT_TRUE(down.download(zipPath(), server.downloadUrl(), kBody));

    EXPECT_EQ(received(), package);
    const std::vector<PackageRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The 1000 local bytes become the start of the range, and the server answers with partial
    // content.
    EXPECT_EQ(requests[1].headers.at("range"), "bytes=1000-");
    EXPECT_EQ(requests[1].status, 206);
    // Before this attempt's first bytes the percent is 0; afterwards it counts the 1000.
    for (const double percent : down.progress()) {
        // So any nonzero percent is at least 1.0, since 1000 of 100000 bytes is 1%.
        EXPECT_TRUE(percent == 0 || percent >= 1.0) << percent;
    }
}

TEST_F(CurlDownTest, ResumesAfterEveryConnectionCutUntilTheFileIsWhole)
{
    // With 100000 bytes cut every 30000, the fourth transfer request brings the last 10000.
    server.setCutAfter(30000);

    EXPECT_TRUE(down.download(zipPath(), server.downloadUrl(), kBody));

    EXPECT_EQ(received(), package);
    EXPECT_EQ(server.packageRequestCount(), 4u);
}

TEST_F(CurlDownTest, RestartsTheFileWhenAResumeIsAnsweredWithTheWholeFile)
{
    folder.write("song.zip", std::string(1000, 'x'));
    // The server answers the Range with the whole file, so the 1000 placeholder bytes must be
    // dropped, not kept in front of it.
    server.setIgnoreRange(true);

    EXPECT_TRUE(down.download(zipPath(), server.downloadUrl(), kBody));

    EXPECT_EQ(received(), package);
}

TEST_F(CurlDownTest, FinishesAWholeFileWithoutATransferAndRestartsALongerOne)
{
    folder.write("song.zip", package);
    // A local file of the remote length counts as done: no transfer, yet one finish report at
    // 100%.
    EXPECT_TRUE(down.download(zipPath(), server.downloadUrl(), kBody));
    EXPECT_EQ(server.packageRequestCount(), 0u);
    EXPECT_EQ(down.finishedCalls, 1);
    EXPECT_DOUBLE_EQ(down.mPercent, 100.0);

    // A local file longer than the remote length is started again with a single transfer.
    folder.write("song.zip", package + "trailing bytes");
    EXPECT_TRUE(down.download(zipPath(), server.downloadUrl(), kBody));
    EXPECT_EQ(received(), package);
    EXPECT_EQ(server.packageRequestCount(), 1u);
}

TEST_F(CurlDownTest, KeepsErrorPagesOutOfTheFile)
{
    for (const int status : {404, 403, 416, 500, 503}) {
        SCOPED_TRACE(status);
        folder.write("song.zip", package.substr(0, 1000));
        server.setPackageStatus(status);
        // Each error status fails the attempt and leaves the 1000 bytes as they were, with no
        // error page appended.
        EXPECT_FALSE(down.attemptOnce(zipPath(), server.downloadUrl(), kBody));

        EXPECT_EQ(received(), package.substr(0, 1000));
    }
}

TEST_F(CurlDownTest, GivesUpAtOnceWhenTheServerRefusesTheTransfer)
{
    server.setPackageStatus(404);

    EXPECT_FALSE(down.download(zipPath(), server.downloadUrl(), kBody));

    // A 404 is not retried: one transfer request and no finish.
    EXPECT_EQ(server.packageRequestCount(), 1u);
    EXPECT_FALSE(down.mDone);
    EXPECT_EQ(down.finishedCalls, 0);
}

TEST_F(CurlDownTest, RetriesAServerErrorUntilTheServerRecovers)
{
    // A 503 makes the download retry, so the background download keeps requesting until the error
    // status is cleared.
    server.setPackageStatus(503);
    downloadInBackground();
    ASSERT_TRUE(waitUntil("a second attempt", [&] { return server.packageRequestCount() >= 2; }));

    server.setPackageStatus(0);

    EXPECT_EQ(backgroundResult(), true) << "the download did not succeed within 30 s";
    EXPECT_EQ(received(), package);
}

TEST_F(CurlDownTest, RefusesTheDownloadWithoutATransferWhenTheLengthIsNoNumber)
{
    struct Case {
        const char* answer;
        int status;
    };
    for (const Case& refusal : {Case{"0", 200}, Case{"", 200}, Case{"abc", 200}, Case{"-5", 200},
                                Case{"99999999999", 200}, Case{"100000", 500}}) {
        SCOPED_TRACE(refusal.answer);
        server.setLengthAnswer(refusal.answer);
        server.setLengthStatus(refusal.status);

        EXPECT_FALSE(down.download(zipPath(), server.downloadUrl(), kBody));

        EXPECT_FALSE(down.mDone);
        EXPECT_EQ(down.finishedCalls, 0);
    }
    EXPECT_EQ(server.packageRequestCount(), 0u);
}

TEST_F(CurlDownTest, ReadsTheLengthAsTheNumberAtTheStartOfTheAnswer)
{
    // Leading spaces are skipped and the trailing text is ignored.
    server.setLengthAnswer("  1234 bytes");
    EXPECT_EQ(down.queryRemoteLength(server.downloadUrl(), kBody), 1234);
}

TEST_F(CurlDownTest, WritesNothingWhilePausedAndContinuesWhenResumed)
{
    // 4096 bytes every 10 ms, while the hold at half keeps the transfer from completing before the
    // pause.
    server.setPace(4096, 10ms);
    server.setHoldAt(package.size() / 2);  // not done before the pause, however slow the test
    downloadInBackground();
    ASSERT_TRUE(waitUntil("10% of the download", [&] { return down.mPercent > 10; }));

    const std::size_t attempts = server.packageRequestCount();
    // While stopped, attempts go on but drop their bytes.
    down.setStop(true);
    server.setHoldAt(0);  // the attempts after the pause bring bytes to drop
    // Paused attempts repeat and drop their bytes: once the running attempt has given way to
    // the next, the file must not grow through another one.
    ASSERT_TRUE(
        waitUntil("an attempt after the pause", [&] { return server.packageRequestCount() > attempts; }));
    // Read only once a new attempt has begun, so the attempt that was running at the pause can no
    // longer add to the file.
    const long pausedLength = CurlDown::localFileLength(zipPath());
    ASSERT_TRUE(waitUntil("a second attempt after the pause",
                          [&] { return server.packageRequestCount() > attempts + 1; }));
    // A further whole attempt has passed and the length is unchanged.
    EXPECT_EQ(CurlDown::localFileLength(zipPath()), pausedLength);
    EXPECT_LT(pausedLength, 100000);

    // Clearing the stop lets the next attempt resume from the kept bytes.
    down.setStop(false);
    EXPECT_EQ(backgroundResult(), true) << "the resumed download did not succeed within 30 s";
    EXPECT_EQ(received(), package);
}

TEST_F(CurlDownTest, GivingUpEndsTheTransferAndKeepsThePartialFile)
{
    server.setPace(2048, 20ms);
    server.setHoldAt(package.size() / 2);  // not done before it is given up, however slow the test
    downloadInBackground();
    ASSERT_TRUE(waitUntil("5% of the download", [&] { return down.mPercent > 5; }));

    down.giveUp();

    // giveUp must make the download return false within 5 s, without a finish report.
    EXPECT_EQ(backgroundResult(5s), false) << "the given-up download did not end within 5 s";
    EXPECT_FALSE(down.mDone);
    EXPECT_EQ(down.finishedCalls, 0);
    const std::string partial = received();
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), package.size());
    // The partial file kept is an exact prefix of the package.
    EXPECT_EQ(partial, package.substr(0, partial.size()));
}

TEST_F(CurlDownTest, DownloadsSynchronouslyWithAPlainGet)
{
    // The first argument is the time-out, which the next test sets to 1.
    EXPECT_TRUE(down.downloadSync(10, zipPath(), server.base() + "/files/version.json"));

    EXPECT_EQ(received(), package);
    const std::vector<PackageRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[0].headers.count("content-type"), 0u);
    EXPECT_FALSE(down.mDone) << "the synchronous download reports no finish";
}

TEST_F(CurlDownTest, SynchronousDownloadFailsOnItsTimeOutAndOnErrorStatuses)
{
    // At 1000 bytes per 200 ms the package would take about 20 s, far beyond the 1 s time-out.
    server.setPace(1000, 200ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(down.downloadSync(1, zipPath(), server.base() + "/files/a.kv"));
    // Ending well before the package could arrive shows the time-out stops the transfer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    server.setPace(0, 0ms);
    server.setPackageStatus(404);
    // The file is removed first, so an empty read shows that no 404 body was written.
    std::remove(zipPath().c_str());
    EXPECT_FALSE(down.downloadSync(1, zipPath(), server.base() + "/files/a.kv"));
    EXPECT_EQ(received(), "");
}

TEST_F(CurlDownTest, TheProgressThreadWaitsForChangesInsteadOfSpinning)
{
    server.setPace(10000, 100ms);  // about a second for the package
    std::atomic<int> reports{0};
    std::atomic<double> last{0};

    // A callback that returns at once: only the thread's own waits pace it.
    EXPECT_TRUE(down.downloadWithProgress(
        [&](double percent) {
            ++reports;
            last = percent;
        },
        server.base() + "/files/a.kv", zipPath()));

    EXPECT_EQ(received(), package);
    EXPECT_EQ(last, 100.0);
    EXPECT_GE(reports, 2);
    // A reporter that spun would report far more often over about a second; the bound shows it
    // waits between changes.
    EXPECT_LT(reports, 1000) << "the reporter reports changes and idles between them";
}

TEST_F(CurlDownTest, ARefusedDownloadLeavesNoFileBehind)
{
    for (const int status : {403, 404}) {
        SCOPED_TRACE(status);
        server.setPackageStatus(status);

        EXPECT_FALSE(down.download(zipPath(), server.downloadUrl(), kBody));

        // A refused download leaves no file, not even an empty one, at the target path.
        EXPECT_FALSE(std::filesystem::exists(zipPath()));
    }
}

TEST(CurlDown, LocalFileLengthOfAMissingFileIsZero)
{
    // A missing file reads as length 0 rather than an error.
    EXPECT_EQ(CurlDown::localFileLength("/nonexistent/kv/file.zip"), 0);
}

TEST(CurlDown, FormatsSpeedsWithTheUnitAboveEachBoundary)
{
    struct Case {
        double speed;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "0.00B"}, Case{1024, "1024.00B"}, Case{1025, "1.00KB"}, Case{1536, "1.50KB"},
          Case{1048576, "1024.00KB"}, Case{1048577, "1.00M"}, Case{1073741825, "1.00G"}}) {
        // Each unit takes over only strictly above 1024 of the one below: 1024 stays 1024.00B,
        // 1025 becomes 1.00KB, 1048576 is 1024.00KB and 1048577 is 1.00M.
        EXPECT_EQ(formatSpeed(c.speed), c.text) << c.speed;
    }
}
