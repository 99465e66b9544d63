// A local JSON server for the shell's request tests, on 127.0.0.1 at a free port: every POST
// is recorded and answered with the status and body set for its path (200 {"code":0} unless
// set). POST /hold keeps its answer back until release(), so a request can stay pending.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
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
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~JsonAnswerServer()
    {
        release();
        server_.stop();
        thread_.join();
    }
    JsonAnswerServer(const JsonAnswerServer&) = delete;
    JsonAnswerServer& operator=(const JsonAnswerServer&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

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
    // Blocks until a POST to /hold has arrived.
    void waitForHeldRequest()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] {
            for (const ReceivedPost& post : received_)
                if (post.path == "/hold")
                    return true;
            return false;
        });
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
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::pair<int, std::string>> answers_;
    std::vector<ReceivedPost> received_;
    bool released_ = false;
    int port_ = 0;
};

}  // namespace shell_testing
