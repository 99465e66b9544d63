/*
 * Downloads a file with libcurl, resuming from what is already on disk. download and
 * downloadWithProgress first learn the expected length (a JSON POST to url + "Length", or a HEAD
 * request), then runAttempts calls transfer until the local file holds exactly that many bytes.
 * transfer opens the file for appending and asks for the missing range, and writeData lets
 * acceptAnswer judge the answer's first bytes. progressCallback turns libcurl's counts into
 * mPercent. mProgressMutex and mProgressChanged wake the reporter thread and the retry pauses.
 * giveUp sets mAbort, which ends waits, callbacks and the retry loop.
 */
#include "shell/curl_down.h"

#include "platform/os/log.h"
#include "shell/deployment_settings.h"

#include <curl/curl.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <mutex>
#include <thread>

namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(500);
// How long the progress thread of downloadWithProgress waits for a change before it reports
// the same percent again.
constexpr auto kIdleReportPause = std::chrono::milliseconds(250);
// A length answer is a short decimal text; anything longer is no length.
constexpr std::size_t kMaxLengthAnswer = 1024;

// Guarded by call_once, so constructors on several threads initialise libcurl only once.
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The list must stay alive through curl_easy_perform, so it is declared before the transfer and
// freed when the scope ends.
struct HeaderList {
    curl_slist* list = nullptr;
    void add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
    ~HeaderList() { curl_slist_free_all(list); }
};

void setCommonOptions(CURL* curl, const std::string& url)
{
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
    // Time-outs must not raise signals in a program with threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Without a deployment CA file, libcurl keeps its default certificate store.
    if (const std::string authority = deploymentCaFile(); !authority.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, authority.c_str());
    }
}

// CURLOPT_POSTFIELDS does not copy the body, so the string must outlive the perform call.
void setJsonPost(CURL* curl, const std::string& body, HeaderList& headers)
{
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    headers.add("Content-Type:application/json");
    headers.add("charset:utf-8");
}

// The first number of a text as atoi reads it, without atoi's undefined overflow: a number
// outside int counts as none.
int leadingNumber(const std::string& text)
{
    std::size_t position = 0;
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position]))) {
        ++position;
    }
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    long long value = 0;
    for (; position < text.size() && std::isdigit(static_cast<unsigned char>(text[position])); ++position) {
        value = value * 10 + (text[position] - '0');
        if (value > INT_MAX) {
            return 0;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

// A client error will not change by asking again; time-outs and rate limits might.
bool isRefusal(long status)
{
    // 404 counts as a refusal. 408, 429, 5xx and 0 (no answer) are retried.
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

struct LengthQuery {
    std::string answer;
    const OwnedAtomic<bool, CurlDown>* abort = nullptr;
};

std::size_t collectAnswer(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* query = static_cast<LengthQuery*>(user);
    const std::size_t bytes = size * count;
    os::logFormat("----->reply %s", query->answer.c_str());
    // Returning fewer bytes than libcurl handed over makes it fail with a write error, so an
    // answer past 1024 bytes ends the query and yields length 0.
    if (query->answer.size() + bytes > kMaxLengthAnswer) {
        return 0;
    }
    query->answer.append(data, bytes);
    return bytes;
}

int abortOnly(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero return makes libcurl abort the transfer.
    return static_cast<LengthQuery*>(user)->abort->load() ? -1 : 0;
}

int transferInfo(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow)
{
    return CurlDown::progressCallback(user, static_cast<double>(dltotal), static_cast<double>(dlnow),
                                      static_cast<double>(ultotal), static_cast<double>(ulnow));
}

// The start of a "bytes N-M/T" Content-Range, or -1.
long contentRangeStart(CURL* curl)
{
    curl_header* header = nullptr;
    // Looks at the Content-Range header of the last request of the transfer, the -1 request index.
    if (curl_easy_header(curl, "Content-Range", 0, CURLH_HEADER, -1, &header) != CURLHE_OK) {
        return -1;
    }
    long start = -1;
    // "bytes 100-199/200" gives 100. A header that does not start in this form gives -1, so
    // acceptAnswer rejects it.
    if (std::sscanf(header->value, "bytes %ld-", &start) != 1) {
        return -1;
    }
    return start;
}

}  // namespace

struct CurlDown::Request {
    // Points at the caller's string, which must live until the transfer ends.
    const std::string* body = nullptr;  // a JSON POST when set, else a plain GET
    long timeoutSeconds = 0;            // 0: none
    bool reportProgress = false;
};

CurlDown::CurlDown()
{
    initialiseCurlOnce();
}

CurlDown::~CurlDown() = default;

void CurlDown::onProgress(double)
{
}

void CurlDown::onFinished(bool)
{
    mDone = true;
}

// A length of 0 or less, including any query failure, ends the download before any file is opened.
bool CurlDown::download(const std::string& localPath, const std::string& url, const std::string& body)
{
    mUrl = url;
    mLocalPath = localPath;
    mDone = false;
    mFileLenth = 0;
    mPercent = 0;

    mFileLenth = queryRemoteLength(url, body);
    os::logFormat("file size================%f", mFileLenth.load());
    if (mFileLenth <= 0) {
        return false;
    }

    // Here a refusal ends the download. downloadWithProgress retries refusals instead.
    if (!runAttempts(Request{&body, 0, true}, true)) {
        return false;
    }
    // A file that was already whole never ran progressCallback, so 100 is reported here.
    if (mPercent < 100) {
        mPercent = 100;
        onProgress(100);
    }
    onFinished(true);
    return true;
}

// Returns true only when the file is exactly mFileLenth bytes long. A file of that length counts
// as done with no request. A longer file is deleted and fetched again. Failures loop after a 500
// ms pause until the transfer completes, a refusal is given up on, or mAbort is set.
bool CurlDown::runAttempts(const Request& request, bool giveUpOnRefusal)
{
    for (;;) {
        const long existing = localFileLength(mLocalPath);
        if (existing > mFileLenth) {
            os::logFormat("%s is longer than the package; starting it again", mLocalPath.c_str());
            std::remove(mLocalPath.c_str());
        }
        Outcome outcome = existing == mFileLenth ? Outcome::Complete : transfer(request);
        // A transfer libcurl calls complete can still leave a short file, so the length decides
        // and a mismatch is retried.
        if (outcome == Outcome::Complete && localFileLength(mLocalPath) != mFileLenth) {
            os::logFormat("%s holds %ld of %.0f bytes after the transfer", mLocalPath.c_str(),
                          localFileLength(mLocalPath), mFileLenth.load());
            outcome = Outcome::Retry;
        }
        os::logFormat("----ret--------->%d", outcome == Outcome::Complete ? 1 : 0);
        if (outcome == Outcome::Complete) {
            return true;
        }
        if ((outcome == Outcome::Refused && giveUpOnRefusal) || mAbort) {
            return false;
        }
        pauseBeforeRetry();
    }
}

// A reporter thread calls progress with mPercent at once, then on each change or every 250 ms, and
// stops on mDone or mAbort. It captures progress by reference, which holds because the thread is
// joined before return. The length query repeats until it is positive or the download is given up.
bool CurlDown::downloadWithProgress(const std::function<void(double)>& progress, const std::string& url,
                                    const std::string& localPath)
{
    mUrl = url;
    mLocalPath = localPath;
    mDone = false;
    mFileLenth = 0;
    mStop = false;
    mPercent = 0;
    // Makes progressCallback count the bytes on disk while libcurl reports nothing downloaded.
    mCountFileWhenIdle = true;
    std::thread reporter([this, &progress] {
        for (;;) {
            const double reported = mPercent;
            progress(reported);
            if (mDone || mAbort) {
                return;
            }
            std::unique_lock lock(mProgressMutex);
            mProgressChanged.wait_for(lock, kIdleReportPause,
                                      [&] { return mDone || mAbort || mPercent != reported; });
        }
    });
    while (!mAbort) {
        const double length = queryContentLength(url);
        if (length > 0) {
            mFileLenth = length;
            break;
        }
        pauseBeforeRetry();
    }
    const bool complete = !mAbort && runAttempts(Request{nullptr, 0, true}, false);
    if (complete) {
        mPercent = 100;
        onProgress(100);
        onFinished(true);
    }
    // Wakes the reporter so it sees mDone or mAbort and exits before the join.
    notifyProgress();
    reporter.join();
    return complete;
}

// Sends a HEAD request. libcurl reports -1 when the length is unknown, which the caller treats as
// no length and asks again.
double CurlDown::queryContentLength(const std::string& url)
{
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return -1;
    }
    setCommonOptions(curl, url);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK || status != 200) {
        os::logFormat("length of %s: %s, status %ld", url.c_str(), curl_easy_strerror(result), status);
        return -1;
    }
    return static_cast<double>(length);
}

// One attempt with a time limit and no progress reports. mFileLenth is not changed.
bool CurlDown::downloadSync(int timeoutSeconds, const std::string& localPath, const std::string& url)
{
    mLocalPath = localPath;
    mUrl = url;
    return transfer(Request{nullptr, timeoutSeconds, false}) == Outcome::Complete;
}

bool CurlDown::attempt(const std::string& body)
{
    return transfer(Request{&body, 0, true}) == Outcome::Complete;
}

// POSTs the body to url + "Length" and reads the answer's leading number. It returns 0 on any
// failure, on a non-200 status and on a give-up.
int CurlDown::queryRemoteLength(const std::string& url, const std::string& body)
{
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return 0;
    }
    LengthQuery query;
    query.abort = &mAbort;
    HeaderList headers;
    setCommonOptions(curl, url + "Length");
    setJsonPost(curl, body, headers);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &query);
    // Giving the download up also ends a length query that hangs.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortOnly);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &query);

    const CURLcode result = curl_easy_perform(curl);
    os::logFormat("error===========================%s", curl_easy_strerror(result));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK || status != 200) {
        if (result == CURLE_OK) {
            os::logFormat("length query answered with status %ld", status);
        }
        return 0;
    }
    return leadingNumber(query.answer);
}

// A missing or unreadable file counts as 0 bytes.
long CurlDown::localFileLength(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return 0;
    }
    long length = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        length = std::ftell(file);
    }
    std::fclose(file);
    return length < 0 ? 0 : length;
}

// Each call uses a new easy handle. mFile, mCurl, mOffset, mStatus and mRestarted are per-transfer
// state that writeData and acceptAnswer read during curl_easy_perform.
CurlDown::Outcome CurlDown::transfer(const Request& request)
{
    mFile = nullptr;
    std::FILE* probe = std::fopen(mLocalPath.c_str(), "rb");
    const bool exists = probe != nullptr;
    if (probe != nullptr) {
        std::fclose(probe);
    }
    // Append mode keeps the bytes already fetched. A file that did not exist is created.
    mFile = std::fopen(mLocalPath.c_str(), exists ? "ab+" : "wb");
    if (mFile == nullptr) {
        os::logFormat("cannot open %s", mLocalPath.c_str());
        return Outcome::Retry;
    }
    mOffset = localFileLength(mLocalPath);
    // A zero status makes the first writeData call run acceptAnswer.
    mStatus = 0;
    mRestarted = false;
    os::logFormat("filePath:%s  ; leng:%ld", mLocalPath.c_str(), mOffset);

    mCurl = curl_easy_init();
    if (mCurl == nullptr) {
        std::fclose(mFile);
        mFile = nullptr;
        return Outcome::Retry;
    }
    HeaderList headers;
    setCommonOptions(mCurl, mUrl);
    if (request.body != nullptr) {
        setJsonPost(mCurl, *request.body, headers);
    }
    // libcurl's own resume offset is refused on a POST (it would skip upload bytes), so the
    // range goes out as a header of ours and the answer's status says what the bytes are.
    if (mOffset > 0) {
        headers.add("Range: bytes=" + std::to_string(mOffset) + "-");
    }
    curl_easy_setopt(mCurl, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(mCurl, CURLOPT_WRITEFUNCTION, writeData);
    curl_easy_setopt(mCurl, CURLOPT_WRITEDATA, this);
    if (request.reportProgress) {
        curl_easy_setopt(mCurl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(mCurl, CURLOPT_XFERINFOFUNCTION, transferInfo);
        curl_easy_setopt(mCurl, CURLOPT_XFERINFODATA, this);
    }
    if (request.timeoutSeconds > 0) {
        curl_easy_setopt(mCurl, CURLOPT_TIMEOUT, request.timeoutSeconds);
    }

    const CURLcode result = curl_easy_perform(mCurl);
    os::logFormat("error===========================%s", curl_easy_strerror(result));
    long status = 0;
    curl_easy_getinfo(mCurl, CURLINFO_RESPONSE_CODE, &status);
    std::fclose(mFile);
    mFile = nullptr;
    curl_easy_cleanup(mCurl);
    mCurl = nullptr;

    // Status 0 means no answer arrived. A file this call created and left empty is removed so that
    // no stray file remains.
    if (status != 200 && status != 206) {
        if (status != 0) {
            os::logFormat("%s answered with status %ld", mUrl.c_str(), status);
        }
        if (!exists && localFileLength(mLocalPath) == 0) {
            std::remove(mLocalPath.c_str());  // a refused download leaves no file behind
        }
        return isRefusal(status) ? Outcome::Refused : Outcome::Retry;
    }
    if (result != CURLE_OK) {
        return Outcome::Retry;
    }
    // An empty whole-file answer never reached writeData to empty the file.
    if (status == 200 && !mRestarted && mOffset > 0) {
        return truncate(mLocalPath.c_str(), 0) == 0 ? Outcome::Complete : Outcome::Retry;
    }
    return Outcome::Complete;
}

// Decides on the first bytes of an answer whether they belong in the file: a 206 from our
// offset is appended, a 200 is the whole file and replaces what was there, anything else
// (an error page, a range that does not start at our end) is kept out.
bool CurlDown::acceptAnswer()
{
    curl_easy_getinfo(mCurl, CURLINFO_RESPONSE_CODE, &mStatus);
    if (mStatus == 206) {
        return contentRangeStart(mCurl) == mOffset;
    }
    if (mStatus != 200) {
        return false;
    }
    if (mOffset > 0) {
        if (std::fflush(mFile) != 0 || ftruncate(fileno(mFile), 0) != 0) {
            return false;
        }
        os::logFormat("%s: the server sent the whole file; starting it again", mLocalPath.c_str());
    }
    mRestarted = true;
    return true;
}

std::size_t CurlDown::writeData(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* self = static_cast<CurlDown*>(user);
    // Returning 0 makes libcurl end the transfer with a write error. setStop relies on this.
    if (self->mStop || self->mFile == nullptr) {
        return 0;
    }
    if (self->mStatus == 0 && !self->acceptAnswer()) {
        return 0;
    }
    // Once an answer is refused, every later chunk of it is dropped as well.
    if (self->mStatus != 200 && self->mStatus != 206) {
        return 0;
    }
    // fwrite counts items, so multiplying by size gives bytes, and a short write stops the
    // transfer.
    return std::fwrite(data, size, count, self->mFile) * size;
}

// Returning -1 after giveUp makes libcurl abort the transfer.
int CurlDown::progressCallback(void* user, double dltotal, double dlnow, double, double)
{
    auto* self = static_cast<CurlDown*>(user);
    if (self->mAbort) {
        return -1;
    }
    curl_off_t speed = 0;
    curl_easy_getinfo(self->mCurl, CURLINFO_SPEED_DOWNLOAD_T, &speed);
    os::logFormat("speed:%s/s", formatSpeed(static_cast<double>(speed)).c_str());

    double percent = 0;
    if (self->mFileLenth != 0 && dlnow != 0) {
        // An answer of unknown size (dltotal 0) must not push the percent past 100.
        percent = std::clamp((self->mFileLenth - dltotal + dlnow) / self->mFileLenth * 100, 0.0, 100.0);
        os::logFormat("zhengchangxiazai-- %f", percent);
    } else {
        // Before any byte arrives, the percent is the file on disk over the expected length, but
        // only when downloadWithProgress asked for it. Otherwise it is 0.
        if (self->mCountFileWhenIdle && self->mFileLenth > 0) {
            percent = std::clamp(localFileLength(self->mLocalPath) / self->mFileLenth * 100, 0.0, 100.0);
        }
        os::logFormat("curlDown || curlDown->mFileLenth == 0 || nowDownloaded == 0 -- %f", percent);
    }
    self->mPercent = percent;
    self->onProgress(percent);
    self->notifyProgress();
    return 0;
}

void CurlDown::setStop(bool stop)
{
    mStop = stop;
}

// Wakes the retry pause and the reporter so that both see mAbort at once.
void CurlDown::giveUp()
{
    mAbort = true;
    notifyProgress();
}

void CurlDown::pauseBeforeRetry()
{
    std::unique_lock lock(mProgressMutex);
    mProgressChanged.wait_for(lock, kRetryPause, [this] { return mAbort.load(); });
}

void CurlDown::notifyProgress()
{
    {
        // Taking the lock once means a waiter cannot sit between its predicate check and its wait
        // when notify_all fires, so the wake-up is not lost.
        const std::lock_guard lock(mProgressMutex);
    }
    mProgressChanged.notify_all();
}

std::string formatSpeed(double bytesPerSecond)
{
    const char* unit = "B";
    double scaled = bytesPerSecond;
    // The comparisons are strict, so 1536 gives "1.50KB" but exactly 1024 stays "1024.00B".
    if (bytesPerSecond > 1073741824.0) {
        unit = "G";
        scaled = bytesPerSecond / 1073741824.0;
    } else if (bytesPerSecond > 1048576.0) {
        unit = "M";
        scaled = bytesPerSecond / 1048576.0;
    } else if (bytesPerSecond > 1024.0) {
        unit = "KB";
        scaled = bytesPerSecond / 1024.0;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%s", scaled, unit);
    return text;
}
