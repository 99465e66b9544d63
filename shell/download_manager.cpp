/*
 * Keeps the song tasks and their not-yet-joined threads under one mutex. add starts one thread per
 * task, and that thread runs SongDownload::run to the end. Queries pick the newest live task with
 * the key, where live means it has a SongDownload whose state is not Failed. Ended threads are
 * joined lazily on the next add. Destruction gives every download up, then joins the threads that
 * remain.
 */
#include "shell/download_manager.h"

#include "platform/os/log.h"
#include "shell/song_package.h"

#include <system_error>

namespace {

// The owner sits in a resettable slot so that destroyAll can drop the manager and getInstance can
// build a new one. Nothing here locks.
std::unique_ptr<DownloadManager>& instanceSlot()
{
    static std::unique_ptr<DownloadManager> instance;
    return instance;
}

bool isLive(const DownloadTask& task)
{
    // Finished and Abandoned tasks still count as live, so add skips a new task for their
    // savePath.
    return task.curlDown != nullptr && task.curlDown->mState != DownloadState::Failed;
}

}  // namespace

DownloadManager* DownloadManager::getInstance()
{
    std::unique_ptr<DownloadManager>& instance = instanceSlot();
    if (instance == nullptr) {
        instance = std::make_unique<DownloadManager>();
    }
    return instance.get();
}

void DownloadManager::destroyAll()
{
    instanceSlot().reset();
}

DownloadManager::~DownloadManager()
{
    // The workers are moved out under the lock and joined after it is released.
    std::vector<Worker> workers;
    {
        const std::lock_guard lock(mMutex);
        for (const DownloadTask& task : mTasks) {
            if (task.curlDown != nullptr) {
                // giveUp comes before the joins, so each thread ends within one progress call
                // instead of finishing its whole package.
                task.curlDown->giveUp();
            }
        }
        workers.swap(mWorkers);
    }
    for (Worker& worker : workers) {
        worker.thread.join();
    }
}

void DownloadManager::joinEndedThreads()
{
    // A task's state leaves Running as its thread's last step, so these joins return at once.
    std::erase_if(mWorkers, [](Worker& worker) {
        // The worker's own shared_ptr keeps the state readable even after its task has left
        // mTasks.
        if (worker.download->mState == DownloadState::Running) {
            return false;
        }
        worker.thread.join();
        return true;
    });
}

void DownloadManager::add(DownloadTask task)
{
    const std::lock_guard lock(mMutex);
    for (auto queued = mTasks.begin(); queued != mTasks.end(); ++queued) {
        if (queued->savePath == task.savePath) {
            if (isLive(*queued)) {
                return;
            }
            // erase invalidates the iterator, so the loop must stop here.
            mTasks.erase(queued);
            break;
        }
    }
    joinEndedThreads();
    task.curlDown = std::make_shared<SongDownload>();
    mTasks.push_back(task);
    // Room is reserved first because a push_back that throws after the thread exists would destroy
    // a joinable std::thread, which calls std::terminate.
    mWorkers.reserve(mWorkers.size() + 1);  // nothing can fail once the thread runs
    try {
        std::shared_ptr<SongDownload> download = task.curlDown;
        mWorkers.push_back(Worker{std::move(download), std::thread(runDownloadTask, std::move(task))});
    } catch (const std::system_error& error) {
        // task may already have been moved into the thread's arguments, so the stored copy is
        // used. It stays queued as Failed, so isFailed reports it and add can replace it.
        mTasks.back().curlDown->failBeforeStart();
        os::logLine(std::string("cannot start a download thread: ") + error.what());
    }
}

const DownloadTask* DownloadManager::lastLive(const std::string& key) const
{
    // The scan runs from the back, so with two live tasks of one key the newer one answers.
    for (auto task = mTasks.rbegin(); task != mTasks.rend(); ++task) {
        if (task->key == key && isLive(*task)) {
            return &*task;
        }
    }
    return nullptr;
}

double DownloadManager::getProgress(const std::string& key) const
{
    const std::lock_guard lock(mMutex);
    const DownloadTask* task = lastLive(key);
    return task == nullptr ? 0.0 : task->curlDown->mPercent.load();
}

void DownloadManager::setStop(bool stop, const std::string& key)
{
    const std::lock_guard lock(mMutex);
    for (const DownloadTask& task : mTasks) {
        // Every live match is paused or resumed, while the queries read only the last one.
        if (task.key == key && isLive(task)) {
            task.curlDown->setStop(stop);
        }
    }
}

bool DownloadManager::isStopped(const std::string& key) const
{
    const std::lock_guard lock(mMutex);
    const DownloadTask* task = lastLive(key);
    return task == nullptr || task->curlDown->mStop;
}

bool DownloadManager::exists(const std::string& key) const
{
    const std::lock_guard lock(mMutex);
    return lastLive(key) != nullptr;
}

bool DownloadManager::isFailed(const std::string& key) const
{
    // findTask takes mMutex itself, so none is held here; std::mutex cannot be locked twice by one
    // thread.
    const std::optional<DownloadTask> task = findTask(key);
    return task.has_value() && task->curlDown->mState == DownloadState::Failed;
}

std::optional<DownloadTask> DownloadManager::findTask(const std::string& key) const
{
    const std::lock_guard lock(mMutex);
    for (auto task = mTasks.rbegin(); task != mTasks.rend(); ++task) {
        if (task->key == key && task->curlDown != nullptr) {
            // The copy shares the SongDownload, which stays alive after the entry is replaced.
            return *task;
        }
    }
    return std::nullopt;
}

void DownloadManager::runDownloadTask(DownloadTask task)
{
    task.curlDown->run(task);
}

void SongDownload::run(const DownloadTask& task)
{
    download(task.savePath, task.url, task.postBody);
    // mDone, set by onFinished, decides the outcome; download's return value is not used.
    if (mDone) {
        const bool unpacked = unpackSongPackage(task.savePath, task.unzipPath);
        if (!unpacked) {
            os::logLine("song package " + task.key + " could not be unpacked into " + task.unzipPath);
        }
        // The state is set last, after unpacking, so joinEndedThreads only joins threads that are
        // past it.
        mState = unpacked ? DownloadState::Finished : DownloadState::Failed;
    } else if (mAbort) {
        mState = DownloadState::Abandoned;
    } else {
        os::logLine("song package " + task.key + " was refused by the server");
        mState = DownloadState::Failed;
    }
}

void SongDownload::failBeforeStart()
{
    mState = DownloadState::Failed;
}
