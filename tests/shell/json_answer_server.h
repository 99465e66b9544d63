// A local JSON server for the shell's request tests, on 127.0.0.1 at a free port: every POST
// is recorded and answered with the status and body set for its path (200 {"code":0} unless
// set). POST /hold keeps its answer back until release(), so a request can stay pending.
#pragma once

#include "tests/support/http_server/running_http_server.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <optional>
#include <utility>
#include <vector>

namespace shell_testing {

struct ReceivedPost {
    std::string path;
    std::string body;
    std::string contentType;
};

class JsonAnswerServer {
public:
    JsonAnswerServer()
    {
        server_.set_keep_alive_max_count(1);  // no idle connection holds up the server's end
        server_.Post("/hold", [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            record(request);
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
            response.set_content(R"({"code":0})", "application/json");
        });
        server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            record(request);
            const auto answer = answers_.find(request.path);
            response.status = answer != answers_.end() ? answer->second.first : 200;
            response.set_content(answer != answers_.end() ? answer->second.second : R"({"code":0})",
                                 "application/json");
        });
        running_.emplace(server_);
    }
    ~JsonAnswerServer()
    {
        release();
        running_.reset();
    }
    JsonAnswerServer(const JsonAnswerServer&) = delete;
    JsonAnswerServer& operator=(const JsonAnswerServer&) = delete;

    std::string base() const { return running_->origin(); }

    void setAnswer(const std::string& path, int status, const std::string& body)
    {
        std::lock_guard lock(mutex_);
        answers_[path] = {status, body};
    }
    std::vector<ReceivedPost> received() const
    {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Waits, at most 30 s, until a POST to /hold has arrived.
    ::testing::AssertionResult waitForHeldRequest()
    {
        std::unique_lock lock(mutex_);
        const bool arrived = changed_.wait_for(lock, std::chrono::seconds(30), [this] {
            for (const ReceivedPost& post : received_)
                if (post.path == "/hold")
                    return true;
            return false;
        });
        if (arrived)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "waited 30 s for a POST to /hold";
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    void record(const httplib::Request& request)
    {
        received_.push_back({request.path, request.body, request.get_header_value("Content-Type")});
    }

    httplib::Server server_;
    std::optional<RunningHttpServer> running_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::pair<int, std::string>> answers_;
    std::vector<ReceivedPost> received_;
    bool released_ = false;
};

}  // namespace shell_testing
