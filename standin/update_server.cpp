/*
 * Answers every request below "/" from the files under the root folder and records each request's
 * path, Range header and chosen status under the mutex, for tests to read back through requests().
 * Each request meets the switches in a fixed order: a pending failure count first (503), then the
 * missing set and the path checks (404), then a range starting at or past the end (416). Only
 * after these is a body streamed, by a content provider that reads the file in pieces, may pause
 * before each piece and may stop after a set number of bytes. The counters are atomics, so tests
 * can turn switches while the server's threads answer.
 */
#include "standin/update_server.h"

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

// The pause applies once per piece, so a 40 KiB body with a 10 ms pause goes out as 16, 16 and 8
// KiB and takes about 30 ms.
constexpr std::size_t kPiece = 16 * 1024;

// A request path that stays below the root: no "..", no backslash, no empty parts.
bool isServablePath(const std::string& path)
{
    // The path needs a leading slash and at least one more character; a backslash or NUL anywhere
    // rejects it before its parts are looked at.
    if (path.size() < 2 || path.front() != '/' || path.find('\\') != std::string::npos ||
        path.find('\0') != std::string::npos) {
        return false;
    }
    std::size_t start = 1;
    // Runs while start <= size, so a trailing slash yields a last empty part and is refused.
    // Example: "/a/b" gives "a" (start becomes 3), then "b" (start becomes 5) and is accepted,
    // while "/a/" ends on an empty part.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Takes one from a positive count; false when it is used up.
bool takeOne(std::atomic<int>& count)
{
    // Because of the compare-exchange, two requests racing for the last unit never both get it; a
    // failed exchange reloads left, and the loop stops once it is zero.
    int left = count.load();
    while (left > 0) {
        if (count.compare_exchange_weak(left, left - 1)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// With the slash in place, a file path is the root plus the request path without its leading
// slash; an empty root stays empty, so paths then resolve against the working folder.
UpdateServer::UpdateServer(std::string root)
    : mRoot(std::move(root))
{
    if (!mRoot.empty() && mRoot.back() != '/') {
        mRoot += '/';
    }
}

// The limit is stored before the count, so a request that takes one of the new counts reads the
// new limit when it loads it afterwards.
void UpdateServer::cutNextBodies(int count, long afterBytes)
{
    mCutAfter = afterBytes;
    mCutBodies = count;
}

// Entries are compared with the request path as it arrives, leading slash included, so "/a.kv" and
// "a.kv" are different entries.
void UpdateServer::setMissing(const std::string& path, bool missing)
{
    const std::lock_guard lock(mMutex);
    if (missing) {
        mMissing.insert(path);
    } else {
        mMissing.erase(path);
    }
}

std::vector<UpdateServer::SeenRequest> UpdateServer::requests() const
{
    const std::lock_guard lock(mMutex);
    return mRequests;
}

void UpdateServer::registerRoutes(httplib::Server& server)
{
    // The pattern matches every path, and the server library also sends HEAD requests to Get
    // handlers, which is why the cut check below tests the method.
    server.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string range = request.get_header_value("Range");
        // Each of the four exits below calls this exactly once, so each request leaves one entry.
        const auto answer = [&](int status) {
            response.status = status;
            const std::lock_guard lock(mMutex);
            mRequests.push_back({request.path, range, status});
        };
        // The missing set is read before a failure is taken, so a missing path is still answered
        // 503 while failures are pending.
        bool missing = false;
        {
            const std::lock_guard lock(mMutex);
            missing = mMissing.count(request.path) != 0;
        }
        if (takeOne(mFailingRequests)) {
            answer(503);
            return;
        }
        std::error_code error;
        // The file is touched only after isServablePath accepts the path, because the conditions
        // below are evaluated left to right.
        const std::string path = mRoot + request.path.substr(1);
        if (missing || !isServablePath(request.path) || !std::filesystem::is_regular_file(path, error)) {
            answer(404);
            response.set_content("<html><body>404 Not Found</body></html>", "text/html");
            return;
        }
        const auto size = static_cast<std::size_t>(std::filesystem::file_size(path, error));
        if (!request.ranges.empty() && request.ranges.front().first >= 0 &&
            static_cast<std::size_t>(request.ranges.front().first) >= size) {
            answer(416);
            response.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        // Ranges inside the file are cut by the server library, which asks the provider for
        // the requested offsets and answers 206 with Content-Range.
        answer(request.ranges.empty() ? 200 : 206);
        // With -1, the library sets the status when it writes the answer, together with
        // Content-Range for ranges; the recorded status is the one this handler predicts.
        response.status = -1;
        // Only a body longer than the cut point is cut (and counted); length queries are HEADs.
        const std::size_t first = request.ranges.empty() || request.ranges.front().first < 0
            ? 0
            : static_cast<std::size_t>(request.ranges.front().first);
        // Stays -1 (no cut) unless this is a body longer than the cut point and a count is left.
        // Example: with a 1000-byte cut, a 5000-byte file requested from 4500 sends all 500 bytes
        // and uses no count.
        long cutAfter = -1;
        if (request.method != "HEAD" && size - first > static_cast<std::size_t>(mCutAfter.load()) &&
            takeOne(mCutBodies)) {
            cutAfter = mCutAfter;
        }
        // Shared pointers because the provider runs after the handler has returned and may be
        // called several times for one answer.
        auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
        auto sent = std::make_shared<long>(0);
        // Read once per request, so a later setBodyPause changes only later requests.
        const auto pauseMs = mBodyPauseMs.load();
        response.set_content_provider(
            size, "application/octet-stream",
            [file, sent, cutAfter, pauseMs](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // Returning false makes the library drop the connection, so the client receives
                // fewer bytes than were announced.
                if (cutAfter >= 0 && *sent >= cutAfter) {
                    return false;
                }
                // Example with a 20000-byte cut: the first call sends 16384 bytes, the second
                // 3616, and the third returns false.
                std::size_t piece = std::min(length, kPiece);
                if (cutAfter >= 0) {
                    piece = std::min(piece, static_cast<std::size_t>(cutAfter - *sent));
                }
                if (pauseMs > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                }
                std::string buffer(piece, '\0');
                // Seeks to the offset the library asks for on every call, so range answers read
                // the right bytes whatever was read before.
                file->seekg(static_cast<std::streamoff>(offset));
                file->read(buffer.data(), static_cast<std::streamsize>(piece));
                // A short read ends the body the same way a cut does.
                if (file->gcount() != static_cast<std::streamsize>(piece)) {
                    return false;
                }
                *sent += static_cast<long>(piece);
                // The byte count is advanced before the write, so a failed write still counts
                // toward the cut; the sink's result tells the library whether to go on.
                return sink.write(buffer.data(), piece);
            });
    });
}
