// Files below "web": whole files, folders, paths that must not lead outside, and ranges.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/filehost/http_client.h"
#include "tests/filehost/running_filehost.h"
#include "tests/support/polling/wait_until.h"

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// One client per test, shared by that test's requests.
class FileAnswer : public FilehostSuite {
protected:
    HttpClient client;
};

// The single shape of a refusal: status 400, the body "Could not open path " plus the path exactly
// as requested, and Content-Length, matched to the actual body size, as the only header.
void expectCouldNotOpen(const HttpAnswer& answer, const std::string& path)
{
    EXPECT_EQ(answer.result, CURLE_OK) << path;
    EXPECT_EQ(answer.statusLine, "HTTP/1.1 400 Bad Request") << path;
    EXPECT_EQ(answer.body, "Could not open path " + path);
    EXPECT_THAT(answer.headerLines, ElementsAre("Content-Length: " + std::to_string(answer.body.size())))
        << path;
}

TEST_F(FileAnswer, ServesFilesAndFolderIndexesWithOnlyContentLength)
{
    writeFile(web() / "index.html", "<p>home</p>");
    writeFile(web() / "docs" / "index.html", "<p>docs</p>");
    // Three full 131072-byte pieces plus 17 bytes, so the length is not a multiple of 131072.
    const auto bytes = patternBytes(3 * 131072 + 17);
    writeFile(web() / "docs" / "long.bin", bytes);
    writeFile(web() / "nothing.txt", "");

    const auto home = client.get("/");
    EXPECT_EQ(home.statusLine, "HTTP/1.1 200 OK");
    EXPECT_THAT(home.headerLines, ElementsAre("Content-Length: 11"));
    EXPECT_EQ(home.body, "<p>home</p>");
    // A folder is answered with its index.html with or without the trailing slash. A "./" segment
    // and a query string do not change which file is served.
    EXPECT_EQ(client.get("/docs/").body, "<p>docs</p>");
    EXPECT_EQ(client.get("/docs").body, "<p>docs</p>");
    EXPECT_EQ(client.get("/docs/./index.html?version=2").body, "<p>docs</p>");

    const auto whole = client.get("/docs/long.bin");
    EXPECT_THAT(whole.headerLines, ElementsAre("Content-Length: " + std::to_string(bytes.size())));
    EXPECT_TRUE(whole.body == bytes);

    // An empty file is still served with 200 and length 0 rather than refused.
    const auto empty = client.get("/nothing.txt");
    EXPECT_EQ(empty.statusLine, "HTTP/1.1 200 OK");
    EXPECT_THAT(empty.headerLines, ElementsAre("Content-Length: 0"));
}

TEST_F(FileAnswer, ServesEncodedNamesAndLinksThatStayInsideWeb)
{
    writeFile(web() / "two words.txt", "spaced");
    // A relative link whose target stays inside web is followed.
    fs::create_symlink("two words.txt", web() / "alias.txt");
    EXPECT_EQ(client.get("/two%20words.txt").body, "spaced");
    EXPECT_EQ(client.get("/alias.txt").body, "spaced");
}

TEST_F(FileAnswer, RefusesFoldersWithoutIndexMissingFilesPipesAndBrokenEscapes)
{
    fs::create_directories(web() / "bare");
    ASSERT_EQ(::mkfifo((web() / "pipe").c_str(), 0644), 0);  // opening it must not wait for a writer
    // A folder without index.html (with and without slash), a missing file, a named pipe, a bad
    // hex escape, a cut-off escape and an escaped NUL byte all get the same refusal.
    for (const std::string path :
         {"/bare/", "/bare", "/missing.txt", "/pipe", "/bad%zz.txt", "/short%4", "/nul%00.txt"}) {
        expectCouldNotOpen(client.get(path), path);
    }
}

TEST_F(FileAnswer, RefusesEveryPathThatLeadsOutsideWeb)
{
    const auto outside = filehost_->folder();
    writeFile(outside / "secret.txt", "TOP-SECRET");
    writeFile(outside / "hidden" / "secret.txt", "TOP-SECRET");
    writeFile(outside / "web-copy" / "secret.txt", "TOP-SECRET");  // shares the root's name as a prefix
    fs::create_directories(web() / "sub");
    fs::create_symlink("../secret.txt", web() / "link-out");
    fs::create_symlink(outside / "hidden", web() / "dir-out");
    fs::create_directories(web() / "trap");
    fs::create_symlink("../../secret.txt", web() / "trap" / "index.html");
    writeFile(web() / "inside.txt", "inside");
    fs::create_symlink(web() / "inside.txt", web() / "absolute-link");  // refused even though it stays inside

    // Covers literal and percent-encoded ".." in either letter case, encoded slashes, a sibling
    // folder whose name starts like web's, relative links to a file and to a folder outside, an
    // index.html linking out, an absolute path outside, and an absolute link even to a file
    // inside.
    const std::vector<std::string> paths = {
        "/../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E%2Fsecret.txt",
        "/sub/..%2f..%2fsecret.txt",
        "/sub/../../secret.txt",
        "/../web-copy/secret.txt",
        "/link-out",
        "/dir-out/secret.txt",
        "/trap/",
        "/" + (outside / "secret.txt").string(),
        "/absolute-link",
    };
    for (const auto& path : paths) {
        const auto answer = client.get(path);
        expectCouldNotOpen(answer, path);
        // Checks that no refusal leaks the content of the file outside.
        EXPECT_THAT(answer.body, Not(HasSubstr("TOP-SECRET"))) << path;
    }
}

TEST_F(FileAnswer, FollowsTheFolderNamedWebWhenItGoesOrIsSwapped)
{
    const auto away = filehost_->folder() / "web-away";
    // The server may keep what it found for a short while, so each change is awaited by asking
    // again for up to three seconds.
    const auto bodyBecomes = [this](std::string_view body) {
        return waitUntil(
            "the answer " + std::string(body), [&] { return client.get("/here.txt").body == body; },
            std::chrono::seconds(3));
    };
    writeFile(web() / "here.txt", "here");
    EXPECT_EQ(client.get("/here.txt").body, "here");
    // Once web is renamed away the old folder must stop being served. A new web created in its
    // place is then served, and finally the original comes back under the name.
    fs::rename(web(), away);
    ASSERT_TRUE(bodyBecomes("Could not open path /here.txt"));
    expectCouldNotOpen(client.get("/here.txt"), "/here.txt");
    writeFile(web() / "here.txt", "swapped in");
    EXPECT_TRUE(bodyBecomes("swapped in"));
    fs::remove_all(web());
    fs::rename(away, web());
    EXPECT_TRUE(bodyBecomes("here"));
}

// A path asked for again is served from the handle found shortly before: never with stale
// bytes or a stale length, and never for longer than a moment once the path leads elsewhere.
TEST_F(FileAnswer, ServesTheCurrentBytesAndLengthOfAFileRewrittenInPlace)
{
    // Lengths 5, 17 and 3 make the file grow and then shrink, so a remembered length would show as
    // a wrong Content-Range. For "second and longer" the header must read "bytes 1-16/17".
    for (const std::string bytes : {"first", "second and longer", "3rd"}) {
        writeFile(web() / "changing.txt", bytes);  // the same file each time
        EXPECT_EQ(client.get("/changing.txt").body, bytes);
        const auto range = client.get("/changing.txt", {"Range: bytes=1-"});
        EXPECT_EQ(range.body, bytes.substr(1));
        EXPECT_THAT(range.headerLines,
                    Contains("Content-Range: bytes 1-" + std::to_string(bytes.size() - 1) + "/" +
                             std::to_string(bytes.size())));
    }
}

TEST_F(FileAnswer, FollowsAPathToAFileRenamedOverRemovedOrMovedOutWithinAMoment)
{
    const auto bodyBecomes = [this](const std::string& path, const std::string& body) {
        return waitUntil(
            path + " answering " + body, [&] { return client.get(path).body == body; },
            std::chrono::seconds(3));
    };
    // Made outside web and renamed over the old name, so the path then leads to a different file.
    const auto replacement = filehost_->folder() / "replacement.txt";
    writeFile(web() / "replaced.txt", "old");
    EXPECT_EQ(client.get("/replaced.txt").body, "old");
    writeFile(replacement, "new");
    fs::rename(replacement, web() / "replaced.txt");
    EXPECT_TRUE(bodyBecomes("/replaced.txt", "new"));
    fs::remove(web() / "replaced.txt");
    // Once the file is removed, the same path must turn into the refusal.
    EXPECT_TRUE(bodyBecomes("/replaced.txt", "Could not open path /replaced.txt"));

    writeFile(web() / "moving" / "page.txt", "inside");
    EXPECT_EQ(client.get("/moving/page.txt").body, "inside");
    fs::rename(web() / "moving", filehost_->folder() / "moved-out");
    fs::create_symlink("../moved-out", web() / "moving");  // a link out of web takes its place
    EXPECT_TRUE(bodyBecomes("/moving/page.txt", "Could not open path /moving/page.txt"));
}

TEST_F(FileAnswer, ClosesTheHandleOfARemovedFileOnceItsPathNoLongerCounts)
{
    // Looks through the server's open files for any name containing gone.txt.
    const auto isGoneHeld = [] {
        return std::ranges::any_of(filehost_->openFileNames(), [](const std::string& name) {
            return name.find("gone.txt") != std::string::npos;
        });
    };
    writeFile(web() / "gone.txt", "gone");
    EXPECT_EQ(client.get("/gone.txt").body, "gone");
    fs::remove(web() / "gone.txt");
    // Each round first asks for an unrelated path, so closing is checked while requests keep
    // arriving rather than while the server sits idle.
    EXPECT_TRUE(waitUntil(
        "the removed file closed while other files are asked for",
        [&] {
            client.get("/other.txt");
            return !isGoneHeld();
        },
        std::chrono::seconds(3)));
}

// One Range value, the Content-Range it must produce, and the slice of the file the body must
// equal.
struct RangeCase {
    std::string value;
    std::string contentRange;
    std::size_t first = 0;
    std::size_t count = 0;  // 0: refused with 416
};

TEST_F(FileAnswer, AnswersRangesWithTheBytesTheyAnnounce)
{
    constexpr std::size_t length = 300000;  // three chunks
    const auto bytes = patternBytes(length);
    writeFile(web() / "range.bin", bytes);
    // An end past the file is cut to its last byte: 299990-999999 gives 10 bytes. "-100" means the
    // last 100 bytes, and a longer suffix means the whole file. Of two ranges only the first is
    // served. 131000-262200 gives 131201 bytes. A start at or past the length, reversed ends, no
    // dash, "-0", a non-digit and an oversized number are all refused.
    const std::vector<RangeCase> cases = {
        {"bytes=0-", "bytes 0-299999/300000", 0, length},
        {"bytes=10-20", "bytes 10-20/300000", 10, 11},
        {"bytes=100-", "bytes 100-299999/300000", 100, length - 100},
        {"bytes=131000-262200", "bytes 131000-262200/300000", 131000, 131201},
        {"bytes=299990-999999", "bytes 299990-299999/300000", 299990, 10},
        {"bytes=299999-299999", "bytes 299999-299999/300000", 299999, 1},
        {"bytes=-100", "bytes 299900-299999/300000", 299900, 100},
        {"bytes=-900000", "bytes 0-299999/300000", 0, length},
        {"bytes=0-1,5-6", "bytes 0-1/300000", 0, 2},
        {"bytes=300000-", "bytes */300000"},
        {"bytes=400000-500000", "bytes */300000"},
        {"bytes=20-10", "bytes */300000"},
        {"bytes=5", "bytes */300000"},
        {"bytes=-0", "bytes */300000"},
        {"bytes=x-5", "bytes */300000"},
        {"bytes=99999999999999999999999-", "bytes */300000"},
    };
    for (const auto& c : cases) {
        const auto answer = client.get("/range.bin", {"Range: " + c.value});
        ASSERT_EQ(answer.result, CURLE_OK) << c.value;
        if (c.count == 0) {
            EXPECT_EQ(answer.statusLine, "HTTP/1.1 416 Range Not Satisfiable") << c.value;
            EXPECT_THAT(answer.body, IsEmpty()) << c.value;
        } else {
            EXPECT_EQ(answer.statusLine, "HTTP/1.1 206 OK") << c.value;
            EXPECT_TRUE(answer.body == bytes.substr(c.first, c.count)) << c.value;
        }
        // Both outcomes carry exactly these two headers. A refusal has Content-Length 0, since its
        // count is 0.
        EXPECT_THAT(
            answer.headerLines,
            ElementsAre("Content-Length: " + std::to_string(c.count), "Content-Range: " + c.contentRange))
            << c.value;
    }
}

TEST_F(FileAnswer, RefusesEveryRangeOfAnEmptyFile)
{
    writeFile(web() / "empty.bin", "");
    const auto answer = client.get("/empty.bin", {"Range: bytes=0-"});
    EXPECT_EQ(answer.statusLine, "HTTP/1.1 416 Range Not Satisfiable");
    EXPECT_THAT(answer.headerLines, ElementsAre("Content-Length: 0", "Content-Range: bytes */0"));
}

}  // namespace
