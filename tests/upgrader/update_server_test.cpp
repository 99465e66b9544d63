/*
 * Serves files below a temporary root through UpdateServer over a real HTTP server, and checks
 * whole answers, byte ranges, refusals and the switches that fail, hide or cut answers. SetUp
 * writes a 10-byte file, registers the routes, then starts the server and reads the port it was
 * given. TearDown stops the server explicitly. Every request goes through get, which adds a Range
 * header only when one is asked for.
 */
#include "standin/update_server.h"
#include "tests/support/http_server/running_http_server.h"
#include "tests/support/temp_folder/temp_folder.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>

namespace {

class UpdateServerAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot.write("KV_Keyplay/1.0.2/1.0.2.kv", "0123456789");
        mUpdates.registerRoutes(mServer);
        mRunning.emplace(mServer);
        // The port is read back from the running server, so the fixture never assumes a fixed
        // port.
        mPort = mRunning->port();
    }
    void TearDown() override { mRunning.reset(); }
    httplib::Result get(const std::string& path, const std::string& range = {})
    {
        httplib::Client client("127.0.0.1", mPort);
        httplib::Headers headers;
        if (!range.empty()) {
            headers.emplace("Range", range);
        }
        return client.Get(path.c_str(), headers);
    }

    TempFolder mRoot;
    UpdateServer mUpdates{mRoot.path()};
    httplib::Server mServer;
    std::optional<RunningHttpServer> mRunning;
    int mPort = 0;
};

}  // namespace

TEST_F(UpdateServerAnswers, ServesWholeFilesRangesAndRefusals)
{
    struct Case {
        std::string path;
        std::string range;
        int status;
        std::string body;
        std::string contentRange;
    };
    const Case cases[] = {
        {"/KV_Keyplay/1.0.2/1.0.2.kv", "", 200, "0123456789", ""},
        {"/KV_Keyplay/1.0.2/1.0.2.kv", "bytes=4-", 206, "456789", "bytes 4-9/10"},
        {"/KV_Keyplay/1.0.2/1.0.2.kv", "bytes=10-", 416, "", "bytes */10"},
        {"/KV_Keyplay/1.0.2/1.0.2.kv", "bytes=25-", 416, "", "bytes */10"},
        {"/KV_Keyplay/1.0.2/missing.kv", "", 404, "", ""},
        {"/KV_Keyplay/../KV_Keyplay/1.0.2/1.0.2.kv", "", 404, "", ""},
        {"/KV_Keyplay/1.0.2", "", 404, "", ""},
    };
    for (const Case& c : cases) {
        const auto result = get(c.path, c.range);
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->status, c.status) << c.path << " " << c.range;
        // Bodies of error answers are not compared.
        if (c.status < 400) {
            EXPECT_EQ(result->body, c.body);
        }
        EXPECT_EQ(result->get_header_value("Content-Range"), c.contentRange) << c.range;
    }
}

TEST_F(UpdateServerAnswers, SwitchesFailCutAndHideAnswers)
{
    mUpdates.failNextRequests(1);
    EXPECT_EQ(get("/KV_Keyplay/1.0.2/1.0.2.kv")->status, 503);
    EXPECT_EQ(get("/KV_Keyplay/1.0.2/1.0.2.kv")->status, 200);

    mUpdates.setMissing("/KV_Keyplay/1.0.2/1.0.2.kv", true);
    EXPECT_EQ(get("/KV_Keyplay/1.0.2/1.0.2.kv")->status, 404);
    mUpdates.setMissing("/KV_Keyplay/1.0.2/1.0.2.kv", false);

    mUpdates.cutNextBodies(1, 4);
    // A cut answer leaves the client with no result, and the answer after it is whole again.
    EXPECT_FALSE(get("/KV_Keyplay/1.0.2/1.0.2.kv"));  // the body ends early
    EXPECT_EQ(get("/KV_Keyplay/1.0.2/1.0.2.kv")->body, "0123456789");

    const auto seen = mUpdates.requests();
    // There are five requests in order: the 503, the 200, the hidden 404, the cut one and the
    // whole one.
    ASSERT_EQ(seen.size(), 5U);
    EXPECT_EQ(seen[0].status, 503);
    EXPECT_EQ(seen[2].status, 404);
}
