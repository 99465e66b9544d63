// The song downloads of the running session: one thread per package, owned by the manager,
// which downloads it with a CurlDown and unpacks the finished zip into the song's folder. The song
// items ask it whether a song is being downloaded, paused, failed, and how far it has got.
#pragma once

#include "shell/curl_down.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

enum class DownloadState { Running, Finished, Failed, Abandoned };

struct DownloadTask;

// One song's download: a CurlDown that unpacks its complete package into the song's folder and
// says how it ended. Shared by the task's entry and its thread; only the download moves its
// state, which leaves Running as the thread's last step.
class SongDownload : public CurlDown {
public:
    // Downloads the task's package and unpacks a complete one into its folder (the zip then
    // goes): Finished; Failed when the server refused it or it could not be unpacked;
    // Abandoned when it was given up. Blocks; on the task's thread.
    void run(const DownloadTask& task);
    // Ends the download Failed without running it: its thread could not be started.
    void failBeforeStart();

    OwnedAtomic<DownloadState, SongDownload> mState{DownloadState::Running};
};

struct DownloadTask {
    std::string url;        // address the package is POSTed from
    std::string savePath;   // the zip file being written
    std::string unzipPath;  // folder the package is unpacked into, ending in "/"
    std::string key;        // the song's download path
    std::string postBody;   // JSON body of both POSTs
    std::shared_ptr<SongDownload> curlDown;
};

class DownloadManager {
public:
    // The process-wide manager, made empty on first use. Main thread only.
    static DownloadManager* getInstance();
    // Gives every download up, waits until no download thread runs, and drops the list and the
    // manager; the next getInstance makes a new, empty one. Given-up downloads unpack nothing.
    static void destroyAll();

    DownloadManager() = default;
    ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // Queues the task and starts its thread, unless a task with the same savePath is queued
    // and has not failed; a failed one is replaced, so a failed song can be started again.
    void add(DownloadTask task);

    // Queries by key; a failed task counts as absent, so its song offers the download again.
    double getProgress(const std::string& key) const;  // last percent; 0 when absent
    void setStop(bool stop, const std::string& key);   // pauses or resumes every match
    bool isStopped(const std::string& key) const;      // true when absent
    bool exists(const std::string& key) const;
    bool isFailed(const std::string& key) const;  // the last task of the key failed
    // A copy of the last task with this key (failed ones too), for watching it end.
    std::optional<DownloadTask> findTask(const std::string& key) const;

    // The body of a download thread: the task's download runs.
    static void runDownloadTask(DownloadTask task);

private:
    const DownloadTask* lastLive(const std::string& key) const;  // under mMutex
    void joinEndedThreads();                                     // under mMutex

    struct Worker {
        std::shared_ptr<SongDownload> download;
        std::thread thread;
    };

    mutable std::mutex mMutex;
    std::vector<DownloadTask> mTasks;  // in the order they were added
    std::vector<Worker> mWorkers;      // threads not joined yet
};
