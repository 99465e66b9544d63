// Resumable download of one file over HTTP(S) with libcurl, picking up where an earlier,
// unfinished download of the same file stopped. Song packages come by a JSON POST whose full
// length is asked first (address + "Length"); the update engine's small files come by a plain
// GET with a time-out (downloadSync). Owners read the progress and flags from any thread,
// pause and give up through setStop and giveUp; only the download itself moves them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "shell/owned_atomic.h"

typedef void CURL;

class CurlDown {
public:
    CurlDown();
    virtual ~CurlDown();
    CurlDown(const CurlDown&) = delete;
    CurlDown& operator=(const CurlDown&) = delete;

    // Downloads

    // Asks the full length, then transfers from the local file's end until the file is
    // complete, retrying every 500 ms. False, without onFinished, when the length is refused
    // (0 or less, unreachable), the server refuses the transfer with a client error status,
    // or mAbort is set. Blocks; run it on a worker thread.
    bool download(const std::string& localPath, const std::string& url, const std::string& body);

    // The update engine's package download: the length is the content length of a HEAD of the
    // url, asked every 500 ms until it is above 0; then plain GETs resume from the file's end
    // every 500 ms until the file is complete; only mAbort gives up. A progress thread calls
    // progress with the percent (counting the bytes on disk while none arrive) until the
    // download is done, each time the percent changes and at least every 250 ms while it does
    // not (a paused download still reports, so that its owner can resume it); it is joined
    // before this returns. True once the file is complete.
    bool downloadWithProgress(const std::function<void(double)>& progress, const std::string& url,
                              const std::string& localPath);

    // The content length of a HEAD of url; -1 when it cannot be asked or the status is not 200.
    double queryContentLength(const std::string& url);

    // One plain GET (no body, no header lines of ours) resuming at the local file's length,
    // with libcurl's total time-out; no length query, no retry. True when the transfer
    // succeeded with a 200 or 206 answer.
    bool downloadSync(int timeoutSeconds, const std::string& localPath, const std::string& url);

    // The decimal number at the start of the answer to a POST of body to url + "Length"
    // (atoi rules); 0 when it cannot be asked, the status is not 200 or the text holds none.
    int queryRemoteLength(const std::string& url, const std::string& body);

    // One POST transfer of body to mUrl into mLocalPath, from the file's current end.
    bool attempt(const std::string& body);

    // Size of an existing file; 0 when it cannot be opened.
    static long localFileLength(const std::string& path);

    // Notifications, on the download thread

    virtual void onProgress(double percent);
    // Sets mDone whatever the argument.
    virtual void onFinished(bool success);

    // libcurl callbacks; the user pointer is the CurlDown.
    static std::size_t writeData(char* data, std::size_t size, std::size_t count, void* user);
    static int progressCallback(void* user, double dltotal, double dlnow, double ultotal, double ulnow);

    // Control, from any thread

    // Pauses (true) or resumes (false): while paused, attempts fail at their first bytes and
    // are repeated every 500 ms, so nothing is written until the download is resumed.
    void setStop(bool stop);
    // Sets mAbort and cuts short the pause before the next attempt, so that the download
    // thread ends within one progress call.
    void giveUp();

    // State, read from any thread

    OwnedAtomic<double, CurlDown> mFileLenth{0};  // the full length; 0 until known
    OwnedAtomic<double, CurlDown> mPercent{0};
    OwnedAtomic<bool, CurlDown> mStop{false};
    // Given up: the running attempt ends at its next progress call.
    OwnedAtomic<bool, CurlDown> mAbort{false};
    OwnedAtomic<bool, CurlDown> mDone{false};

protected:
    // The target of the running download, set by the download operations; attempt writes here.
    std::string mLocalPath;
    std::string mUrl;

private:
    CURL* mCurl = nullptr;  // the running attempt's handle; null between attempts
    std::FILE* mFile = nullptr;

    enum class Outcome { Complete, Retry, Refused };
    struct Request;
    Outcome transfer(const Request& request);
    // Attempts every 500 ms until the file holds mFileLenth bytes; false when mAbort is set or,
    // with giveUpOnRefusal, the server refuses.
    bool runAttempts(const Request& request, bool giveUpOnRefusal);
    bool acceptAnswer();
    // Wakes the progress thread of downloadWithProgress and the pause between attempts: the
    // percent, the done or the abort flag changed.
    void notifyProgress();
    // The pause between attempts; ends early when the download is given up.
    void pauseBeforeRetry();

    long mOffset = 0;                 // bytes on disk when the attempt began
    long mStatus = 0;                 // HTTP status of the attempt's answer, once its first bytes came
    bool mRestarted = false;          // the answer is the whole file: the local file was emptied
    bool mCountFileWhenIdle = false;  // percent from the file's length while no bytes arrive
    std::mutex mProgressMutex;
    std::condition_variable mProgressChanged;
};

// The speed as the progress log writes it: "1.50KB" for 1536 bytes a second. Units change
// above 1024 (KB), 2^20 (M) and 2^30 (G) bytes a second.
std::string formatSpeed(double bytesPerSecond);
