// The application API of the stand-in: song library, reviews, song downloads with resume,
// the browser pages, fault switches and persistence across restarts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
extern "C" {  // glibc 2.36 declares these without C linkage
#include <sys/pidfd.h>
}

#include <gtest/gtest.h>
#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "shell/curl_down.h"
#include "platform/os/whole_file.h"
#include "tests/support/standin_process/standin_process.h"

namespace {

// Region 0's phone account; the tests sign it in with the password demo1234 and take its child
// token from it.
constexpr const char* kPhoneAccount = "13800138000";

std::string readFile(const std::string& path)
{
    // A missing or unreadable file gives an empty string, so a comparison against a package fails
    // on its content instead of throwing.
    return os::readWholeFile(path).value_or(std::string());
}

// TCP_NODELAY on the server's end of the connection from the client port, read through a copy
// of the server process's socket; nullopt when the server holds no such connection.
std::optional<bool> serverEndHasNoDelay(pid_t server, int clientPort)
{
    // The pidfd handle lets pidfd_getfd copy the server's descriptors into this process, where
    // getpeername and getsockopt can be called on them.
    const int process = ::pidfd_open(server, 0);
    if (process < 0) {
        ADD_FAILURE() << "pidfd_open: " << std::strerror(errno);
        return std::nullopt;
    }
    std::optional<bool> noDelay;
    std::error_code error;
    // Walks the server's /proc fd listing; the error_code overloads end the loop on a listing
    // error instead of throwing, and the loop also stops as soon as a match sets noDelay.
    for (std::filesystem::directory_iterator entry("/proc/" + std::to_string(server) + "/fd", error), end;
         !error && entry != end && !noDelay; entry.increment(error)) {
        // Each entry's name is a descriptor number; descriptors that have closed or cannot be
        // copied are skipped here, and non-socket ones fail getpeername below.
        const int copy = ::pidfd_getfd(process, std::atoi(entry->path().filename().c_str()), 0);
        if (copy < 0) {
            continue;
        }
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        int option = 0;
        socklen_t size = sizeof option;
        // Matches on the IPv4 peer's port alone: the local port curl reports for its connection is
        // the peer port on the server's end.
        if (::getpeername(copy, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
            peer.sin_family == AF_INET && ntohs(peer.sin_port) == clientPort &&
            ::getsockopt(copy, IPPROTO_TCP, TCP_NODELAY, &option, &size) == 0) {
            noDelay = option != 0;
        }
        ::close(copy);
    }
    ::close(process);
    // Stays nullopt when no copied socket had the client port as its peer.
    return noDelay;
}

class AppApi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new StandinProcess(); }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    // Clears every fault switch after each test, so a switch whose times count was not used up
    // cannot reach the next test.
    void TearDown() override { server_->post(server_->passportBase(0) + "/standin/faults/clear", "{}"); }

    // Posts to the app API of the given region, with optional extra request headers such as a
    // Range line.
    static HttpReply call(int region, const std::string& operation, const std::string& body,
                          const std::vector<std::string>& headers = {})
    {
        return server_->post(server_->appBase(region) + "/kovaro-app/app/" + operation, body, headers);
    }
    // Reads the package bytes straight from the server's content folder, as the value a download
    // must match.
    static std::string package(const std::string& path)
    {
        return readFile(server_->contentFolder() + "/packages/" + path);
    }

    // Owned by the fixture from SetUpTestSuite to TearDownTestSuite.
    static StandinProcess* server_;
};

StandinProcess* AppApi::server_ = nullptr;

// The first song of book 1 in the course category; the library lists it as downloadUrl, and the
// download calls take it as path.
constexpr const char* kSongPath = "songs/teach/book1/March1x1.zip";

TEST_F(AppApi, AnswersTheSongLibraryOnEveryRegionsBase)
{
    // Each region has its own account and its own base, and the same library shape is checked on
    // all three.
    for (int region = 0; region < 3; ++region) {
        const std::string account[] = {kPhoneAccount, "aus.parent@example.com", "my.parent@example.com"};
        const std::string token = server_->childToken(region, account[region]);
        ASSERT_FALSE(token.empty());
        const HttpReply reply = call(region, "musicLibrary", jsonBody({{"tokenId", token}}));
        ASSERT_EQ(reply.status, 200) << region;
        const JsonDocument answer = parseBody(reply);
        EXPECT_EQ(jsonGetInt(answer, "code"), 0);
        const std::vector<std::string> categories =
            jsonGetArrayItems(jsonGetObject(answer, "returnData"), "data");
        // Four categories; the first, the course, holds three books of six songs each.
        ASSERT_EQ(categories.size(), 4u);
        const JsonDocument course = parseJson(categories[0]);
        ASSERT_TRUE(course.document.IsArray());
        ASSERT_EQ(course.document.Size(), 3u);
        for (const auto& book : course.document.GetArray()) {
            EXPECT_EQ(book.Size(), 6u);
        }
        // First song of the first book, which the library gives with type teach, book 1 and the
        // package path.
        const auto& song = course.document[0][0];
        EXPECT_STREQ(song["type"].GetString(), "teach");
        EXPECT_EQ(song["book"].GetInt(), 1);
        EXPECT_STREQ(song["downloadUrl"].GetString(), kSongPath);
        // Category 3 holds groups of songs.
        EXPECT_TRUE(parseJson(categories[3]).document[0][0].IsArray());
    }
    // Region 0's base is HTTPS, and region 2's base carries a /piano path segment.
    EXPECT_EQ(server_->appBase(0).rfind("https://", 0), 0u);
    EXPECT_NE(server_->appBase(2).find("/piano"), std::string::npos);
}

TEST_F(AppApi, RefusesTheSignInTokenAndUnknownTokensWithCodeFour)
{
    // The tokenId that login answers is a sign-in token, not a child token, so the app API refuses
    // it just as it refuses an unknown one.
    const std::string signInToken = jsonGetString(server_->login(0, kPhoneAccount, "demo1234"), "tokenId");
    for (const std::string& token : {signInToken, std::string("nope")}) {
        EXPECT_EQ(answerCode(call(0, "musicLibrary", jsonBody({{"tokenId", token}}))), 4);
        EXPECT_EQ(answerCode(call(0, "findReview", jsonBody({{"childId", "x"}, {"tokenId", token}}))), 4);
    }
    // Region 1's child token is not region 2's.
    const std::string ausToken = server_->childToken(1, "aus.parent@example.com");
    // Child tokens are kept per region, so a region 1 token sent to region 2 is refused.
    EXPECT_EQ(answerCode(call(2, "musicLibrary", jsonBody({{"tokenId", ausToken}}))), 4);
}

TEST_F(AppApi, SavesAndFindsCourseReviews)
{
    std::string childId;
    const std::string token = server_->childToken(0, kPhoneAccount, &childId);
    // Returns only the answer code of a saveReview call for the given type, book and lesson.
    const auto save = [&](const std::string& type, const std::string& book, const std::string& lesson) {
        return answerCode(call(0, "saveReview",
                               jsonBody({{"book", book},
                                         {"childId", childId},
                                         {"lesson", lesson},
                                         {"tokenId", token},
                                         {"type", type}})));
    };
    // Types 1 and 2 on book 1 lesson 2 land on the same entry as courseReview and videoReview;
    // type 4 on book 2 lesson 1 sets songReview.
    EXPECT_EQ(save("1", "1", "2"), 0);
    EXPECT_EQ(save("2", "1", "2"), 0);
    EXPECT_EQ(save("4", "2", "1"), 0);
    // Type 3, book 0, a non-numeric lesson and an empty type are each refused with -1.
    for (const auto& [type, book, lesson] : {std::tuple{"3", "1", "1"}, std::tuple{"1", "0", "1"},
                                             std::tuple{"1", "1", "x"}, std::tuple{"", "1", "1"}}) {
        EXPECT_EQ(save(type, book, lesson), -1) << type << " " << book << " " << lesson;
    }
    const HttpReply found = call(0, "findReview", jsonBody({{"childId", childId}, {"tokenId", token}}));
    const JsonDocument teach = jsonGetObject(jsonGetObject(parseBody(found), "returnData"), "data");
    ASSERT_TRUE(teach.document.HasMember("teach"));
    const auto& books = teach.document["teach"];
    // Two books, the first with two entries; entry [0][1] is lesson 2 and carries the type 1 and
    // type 2 saves, while [0][0] has no course review.
    ASSERT_EQ(books.Size(), 2u);
    ASSERT_EQ(books[0].Size(), 2u);
    EXPECT_EQ(books[0][0]["courseReview"].GetInt(), 0);
    EXPECT_EQ(books[0][1]["lesson"].GetInt(), 2);
    EXPECT_EQ(books[0][1]["courseReview"].GetInt(), 1);
    EXPECT_EQ(books[0][1]["videoReview"].GetInt(), 1);
    EXPECT_EQ(books[0][1]["songReview"].GetInt(), 0);
    EXPECT_EQ(books[1][0]["songReview"].GetInt(), 1);
}

TEST_F(AppApi, DownloadsASongPackageWholeAndAnswersItsLength)
{
    const std::string token = server_->childToken(0, kPhoneAccount);
    const std::string body = jsonBody({{"tokenId", token}, {"path", kSongPath}});
    const std::string expected = package(kSongPath);
    // Over 1000 bytes, so the cut and range tests below have bytes both before and after their cut
    // points.
    ASSERT_GT(expected.size(), 1000u);
    // The length call answers the size as a plain decimal body, not JSON.
    EXPECT_EQ(call(0, "downloadSourcesLength", body).body, std::to_string(expected.size()));
    const HttpReply whole = call(0, "downloadSources", body);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, expected);
    // The zip holds the song's files under its MIDI name.
    EXPECT_NE(whole.body.find("March1x1.mid"), std::string::npos);
    EXPECT_NE(whole.body.find("March1x1slowt.mp3"), std::string::npos);

    // A path that climbs out of the songs folder gets length 0 and a 404, and a bad token gets
    // length 0 and a 403.
    const std::string unknown = jsonBody({{"tokenId", token}, {"path", "songs/../state.json"}});
    EXPECT_EQ(call(0, "downloadSourcesLength", unknown).body, "0");
    EXPECT_EQ(call(0, "downloadSources", unknown).status, 404);
    const std::string refused = jsonBody({{"tokenId", "nope"}, {"path", kSongPath}});
    EXPECT_EQ(call(0, "downloadSourcesLength", refused).body, "0");
    EXPECT_EQ(call(0, "downloadSources", refused).status, 403);
}

// Downloads as a resumable POST download can: libcurl's range option, which a POST carries as
// "Content-Range: bytes N-/size" (its resume option would try to skip N bytes of the body
// instead), appending to what the file holds.
struct ResumedDownload {
    // CURLE_PARTIAL_FILE when the server closes the connection before the length it announced.
    CURLcode result;
    // HTTP status read after the transfer: 206 for a continued range, 416 when the range starts at
    // the end.
    long status;
};

// curl's write callback; returning the whole byte count keeps the transfer going, since a shorter
// count makes curl abort it.
size_t appendTo(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

ResumedDownload resumeDownload(const StandinProcess& server, const std::string& url, const std::string& body,
                               std::string& file)
{
    CURL* curl = curl_easy_init();
    curl_slist* lines = curl_slist_append(nullptr, "Content-Type:application/json");
    lines = curl_slist_append(lines, "charset:utf-8");
    const std::string caFile = server.setting("caFile");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lines);
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    // An open range from the current file size, e.g. 5000- after a first cut at 5000 bytes; it is
    // only set when the file already holds bytes, so the first request is a plain POST.
    const std::string range = std::to_string(file.size()) + "-";
    if (!file.empty()) {
        curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &file);
    // Status starts at 0 and stays 0 when no response arrived.
    ResumedDownload outcome{curl_easy_perform(curl), 0};
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.status);
    curl_slist_free_all(lines);
    curl_easy_cleanup(curl);
    return outcome;
}

TEST_F(AppApi, ResumesACutDownloadToTheExactPackage)
{
    const std::string token = server_->childToken(0, kPhoneAccount);
    const std::string body = jsonBody({{"tokenId", token}, {"path", kSongPath}});
    const std::string url = server_->appBase(0) + "/kovaro-app/app/downloadSources";
    // Cuts the first two downloads after 5000 bytes each; the third one runs through.
    server_->setFault(R"({"path":"downloadSources","cutAfterBytes":5000,"times":2})");
    std::string file;
    // First request: bytes 0 to 4999, then the cut.
    EXPECT_EQ(resumeDownload(*server_, url, body, file).result, CURLE_PARTIAL_FILE);
    EXPECT_EQ(file.size(), 5000u);
    // Resumes at 5000 and is cut again after 5000 more, leaving 10000 bytes.
    const ResumedDownload second = resumeDownload(*server_, url, body, file);
    EXPECT_EQ(second.result, CURLE_PARTIAL_FILE);
    EXPECT_EQ(second.status, 206);
    EXPECT_EQ(file.size(), 10000u);
    // The unfaulted third request appends the rest, making the file equal to the package.
    const ResumedDownload last = resumeDownload(*server_, url, body, file);
    EXPECT_EQ(last.result, CURLE_OK);
    EXPECT_EQ(file, package(kSongPath));
    // Complete: resuming at the end sends nothing more.
    const ResumedDownload again = resumeDownload(*server_, url, body, file);
    EXPECT_EQ(again.status, 416);
    EXPECT_EQ(file, package(kSongPath));
}

TEST_F(AppApi, GivesTheGamesDownloadTheExactPackageThroughCuts)
{
    const std::string token = server_->childToken(1, "aus.parent@example.com");
    // Removed first so that no bytes from an earlier run are taken as a part to resume.
    const std::string file = server_->dataFolder() + "-download.zip";
    std::filesystem::remove(file);
    // The fault path here has a leading slash, and the download below is expected to be cut by it
    // all the same.
    server_->setFault(R"({"path":"/downloadSources","cutAfterBytes":7000,"times":3})");
    // CurlDown is expected to get through three 7000-byte cuts and end with mDone set and the
    // exact package written.
    CurlDown download;
    EXPECT_TRUE(download.download(file, server_->appBase(1) + "/kovaro-app/app/downloadSources",
                                  jsonBody({{"tokenId", token}, {"path", kSongPath}})));
    EXPECT_TRUE(download.mDone);
    EXPECT_EQ(readFile(file), package(kSongPath));
    std::filesystem::remove(file);
}

TEST_F(AppApi, ResumesFromARangeHeaderToo)
{
    const std::string token = server_->childToken(1, "aus.parent@example.com");
    const std::string body = jsonBody({{"tokenId", token}, {"path", kSongPath}});
    const std::string expected = package(kSongPath);
    // The Range header form: bytes=1000- answers 206 with the package from byte 1000 on and a
    // Content-Range naming the last byte and the total, e.g. bytes 1000-4999/5000 for a 5000-byte
    // package.
    const HttpReply tail = call(1, "downloadSources", body, {"Range: bytes=1000-"});
    EXPECT_EQ(tail.status, 206);
    EXPECT_EQ(tail.body, expected.substr(1000));
    EXPECT_EQ(tail.contentRange,
              "bytes 1000-" + std::to_string(expected.size() - 1) + "/" + std::to_string(expected.size()));
    // A range starting exactly at the package size lies beyond the last byte, so the answer is 416
    // with an empty body.
    const HttpReply beyond =
        call(1, "downloadSources", body, {"Range: bytes=" + std::to_string(expected.size()) + "-"});
    EXPECT_EQ(beyond.status, 416);
    EXPECT_TRUE(beyond.body.empty());
}

TEST_F(AppApi, SwitchesAnswerOtherStatusesBodiesAndDelays)
{
    // The same sign-in body each time, so every difference in the answers comes from the fault
    // switch alone.
    const std::string body = jsonBody({{"userName", kPhoneAccount},
                                       {"password", md5Wire("demo1234")},
                                       {"platformType", "PC.DIZOZ."},
                                       {"role", "2"}});
    const std::string url = server_->passportBase(0) + "/kovaro-passport/user/login";
    // Each switch here has times 1: it changes a single answer, and the next call answers
    // normally.
    server_->setFault(R"({"path":"/user/login","status":503,"times":1})");
    EXPECT_EQ(server_->post(url, body).status, 503);
    EXPECT_EQ(answerCode(server_->post(url, body)), 0);  // used up
    // notJson keeps status 200 but sends a body that does not parse as JSON.
    server_->setFault(R"({"path":"/user/login","notJson":true,"times":1})");
    const HttpReply garbled = server_->post(url, body);
    EXPECT_EQ(garbled.status, 200);
    EXPECT_FALSE(parseBody(garbled).isParsed());
    // The delay is measured with the steady clock, so it must be at least the 400 ms asked for.
    server_->setFault(R"({"path":"/user/login","delayMs":400,"times":1})");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(answerCode(server_->post(url, body)), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
    // code replaces the answer's code field once, then 0 comes back.
    server_->setFault(R"({"path":"/user/login","code":1000,"times":1})");
    EXPECT_EQ(answerCode(server_->post(url, body)), 1000);
    EXPECT_EQ(answerCode(server_->post(url, body)), 0);
    // A post to the faults endpoint with an empty object is refused with 400.
    EXPECT_EQ(server_->post(server_->passportBase(0) + "/standin/faults", "{}").status, 400);
}

TEST_F(AppApi, ServesTheCourseWareAndVideoPages)
{
    const std::string token = server_->childToken(2, "my.parent@example.com");
    // The course page carries the end button's socket address and its message as attributes for
    // the browser to read.
    const HttpReply course =
        server_->get(server_->appBase(2) + "/kovaro-app/app/lookCourseWareOnline/PC/CN/2/5?tokenId=" + token);
    EXPECT_EQ(course.status, 200);
    EXPECT_NE(course.body.find("data-socket=\"ws://127.0.0.1:55561\""), std::string::npos);
    EXPECT_NE(course.body.find(R"(data-message='{"state":"4"}')"), std::string::npos);
    EXPECT_EQ(
        server_->get(server_->appBase(2) + "/kovaro-app/app/lookCourseWareOnline/PC/CN/2/5?tokenId=x").status,
        403);
    // The lesson value <b> comes back HTML-escaped in the video page, not as markup.
    const HttpReply video = server_->get(
        server_->appBase(2) + "/kovaro-app/app/viewVideo?gradeId=1&book=3&lesson=<b>&tokenId=" + token);
    EXPECT_EQ(video.status, 200);
    EXPECT_NE(video.body.find("grade 1, book 3, lesson &lt;b&gt;"), std::string::npos);
}

// With Nagle on, every answer on a kept connection would wait for the client's delayed
// acknowledgement (40 ms or more), since header and body go out as two writes. Timing that is
// at the mercy of the machine's load, so the option is read on the stand-in's own end of the
// kept connection instead. More than five requests: the library's default closes after five.
TEST_F(AppApi, AnswersAKeptConnectionWithoutWaitingForDelayedAcknowledgements)
{
    // The three passport bases and region 0's app base, each checked on its own kept connection.
    const std::string bases[] = {server_->passportBase(0), server_->passportBase(1), server_->passportBase(2),
                                 server_->appBase(0)};
    for (const std::string& base : bases) {
        // The unique_ptr frees the handle even when an ASSERT returns from the test early.
        const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        const std::string url = base + "/standin/faults/clear";
        const std::string caFile = server_->setting("caFile");
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, "{}");
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, caFile.c_str());
        // A 20 second timeout turns a hung request into a failure instead of a stalled run.
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 20L);
        curl_easy_setopt(
            curl.get(), CURLOPT_WRITEFUNCTION,
            +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
        // Twenty requests, well past the five after which the library's default would close the
        // connection.
        for (int request = 0; request < 20; ++request) {
            ASSERT_EQ(curl_easy_perform(curl.get()), CURLE_OK) << base;
            long connects = 0;
            // NUM_CONNECTS counts the new connections the last transfer opened, so 0 means it
            // reused the kept one.
            curl_easy_getinfo(curl.get(), CURLINFO_NUM_CONNECTS, &connects);
            if (request > 0) {
                EXPECT_EQ(connects, 0) << base << ": the connection was not kept";
            }
        }
        long clientPort = 0;
        // The local port of the kept connection, which the server's end sees as its peer port.
        curl_easy_getinfo(curl.get(), CURLINFO_LOCAL_PORT, &clientPort);
        // nullopt would mean the server no longer held this connection; false would mean Nagle is
        // on for it.
        EXPECT_EQ(serverEndHasNoDelay(server_->pid(), static_cast<int>(clientPort)),
                  std::optional<bool>(true))
            << base;
    }
}

TEST(StandinData, KeepsRegistrationsChildrenAndReviewsAcrossRestarts)
{
    // The process id in the folder name keeps concurrent runs apart; the folder is cleared before
    // and after.
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("standin-restart-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    std::string childId;
    {
        // Both processes in this test use the same data folder; the first one ends at the close of
        // this block, before the second one starts.
        StandinProcess first(data.string());
        const std::string base = first.passportBase(1) + "/kovaro-passport/user/";
        // Email code request, registration with code 123456, sign-in and addChild must each answer
        // 0 for the restart check to mean anything.
        ASSERT_EQ(
            answerCode(first.post(
                base + "smsEmail",
                jsonBody({{"email", "keep@example.com"}, {"smsType", "1"}, {"platformType", "PC.DIZOZ."}}))),
            0);
        ASSERT_EQ(answerCode(first.post(base + "regist",
                                        jsonBody({{"userName", ""},
                                                  {"mail", "keep@example.com"},
                                                  {"password", "keep1234"},
                                                  {"smsType", "1"},
                                                  {"code", "123456"},
                                                  {"platformType", "PC.DIZOZ."}}))),
                  0);
        const JsonDocument signedIn = first.login(1, "keep@example.com", "keep1234");
        const std::string id =
            jsonGetString(jsonGetObject(jsonGetObject(signedIn, "returnData"), "data"), "_id");
        ASSERT_EQ(answerCode(first.post(base + "addChild",
                                        jsonBody({{"id", id},
                                                  {"tokenId", jsonGetString(signedIn, "tokenId")},
                                                  {"sex", "1"},
                                                  {"realName", "Kept"},
                                                  {"smsType", "8"},
                                                  {"birthday", "2017-01-01"},
                                                  {"ico", ""},
                                                  {"code", ""},
                                                  {"platformType", "PC.DIZOZ."}}))),
                  0);
        // The review is saved for the child of the existing region 1 account, not the new one, and
        // its childId is kept for the second process.
        const std::string token = first.childToken(1, "aus.parent@example.com", &childId);
        ASSERT_EQ(answerCode(first.post(first.appBase(1) + "/kovaro-app/app/saveReview",
                                        jsonBody({{"book", "3"},
                                                  {"childId", childId},
                                                  {"lesson", "1"},
                                                  {"tokenId", token},
                                                  {"type", "4"}}))),
                  0);
    }
    {
        // A fresh process on the same folder must know the registered account, its child and the
        // saved review.
        StandinProcess second(data.string());
        const JsonDocument signedIn = second.login(1, "keep@example.com", "keep1234");
        ASSERT_EQ(jsonGetInt(signedIn, "code"), 0);
        const std::string id =
            jsonGetString(jsonGetObject(jsonGetObject(signedIn, "returnData"), "data"), "_id");
        const HttpReply children =
            second.post(second.passportBase(1) + "/kovaro-passport/user/listSelectChildren",
                        jsonBody({{"id", id},
                                  {"tokenId", jsonGetString(signedIn, "tokenId")},
                                  {"platformType", "PC.DIZOZ."}}));
        EXPECT_NE(children.body.find("\"realName\":\"Kept\""), std::string::npos);
        const std::string token = second.childToken(1, "aus.parent@example.com");
        const HttpReply reviews = second.post(second.appBase(1) + "/kovaro-app/app/findReview",
                                              jsonBody({{"childId", childId}, {"tokenId", token}}));
        // Type 4 on book 3 lesson 1 shows as songReview 1; the check relies on this exact key
        // order in the answer.
        EXPECT_NE(reviews.body.find("\"book\":3,\"lesson\":1,\"courseReview\":0,\"songReview\":1"),
                  std::string::npos);
    }
    std::filesystem::remove_all(data);
}

TEST(StandinData, StartsWithoutTheTemporaryFilesOfWritesAKillCut)
{
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("standin-leftovers-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data / "pictures");
    // Leftover temporary files in both the data folder and its pictures folder, named by a .tmp-
    // suffix after the real file name.
    const std::filesystem::path leftovers[] = {data / "state.json.tmp-41207",
                                               data / "pictures/pic-1.png.tmp-Ab3xYz"};
    for (const std::filesystem::path& leftover : leftovers)
        std::ofstream(leftover) << "half a write";
    {
        // The checks run while the process is up: by then the leftovers are gone and state.json
        // has been written.
        const StandinProcess server(data.string());
        for (const std::filesystem::path& leftover : leftovers)
            EXPECT_FALSE(std::filesystem::exists(leftover)) << leftover;
        EXPECT_TRUE(std::filesystem::exists(data / "state.json"));
    }
    std::filesystem::remove_all(data);
}

}  // namespace
