/*
 * Runs one course page either on the desktop or headless. The desktop path forks xdg-open and
 * returns its exit status. The headless path fetches the page with curl, finds its end button,
 * waits the configured delay, then sends the button's message over a WebSocket with the page's
 * origin. Either way, the result is the process exit code.
 */
#include "standin/course_browser.h"

#include <curl/curl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/os/log.h"
#include "shell/deployment_settings.h"
#include "standin/course_pages.h"
#include "standin/internal/websocket_client.h"

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// A desktop counts only when DISPLAY or WAYLAND_DISPLAY is set and some PATH entry holds an
// executable xdg-open. Empty entries are skipped. The `<=` bound checks the entry after the last
// colon: for "/usr/bin:/bin", npos clamps to the size, so "/bin" is tried and start then passes
// the end.
bool hasDesktopBrowser()
{
    if (environment("DISPLAY").empty() && environment("WAYLAND_DISPLAY").empty()) {
        return false;
    }
    const std::string path = environment("PATH");
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string candidate = path.substr(start, end - start) + "/xdg-open";
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

int openOnDesktop(const std::string& url)
{
    const pid_t child = ::fork();
    // _exit keeps the failed child from running the parent's exit handlers or flushing its stdio
    // buffers a second time; 127 is the shell's not-found status.
    if (child == 0) {
        ::execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        os::logFormat("KV_Browser: cannot start xdg-open");
        return 1;
    }
    // A signal-killed xdg-open, like a fork or wait failure, gives 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// curl write callback: returning the full byte count accepts the chunk; any smaller value would
// make curl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// The page, or an empty text after reporting why there is none.
std::string fetchPage(const std::string& url, const std::string& caFile)
{
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return {};
    }
    std::string page;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    if (!caFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    }
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // Redirects are not followed, so a 3xx fails like any other status. A failure before any
    // response leaves status 0.
    if (result != CURLE_OK || status != 200) {
        // The query carries the sign-in token: only the path is logged.
        os::logFormat("KV_Browser: %s: %s (HTTP %ld)", url.substr(0, url.find('?')).c_str(),
                      curl_easy_strerror(result), status);
        return {};
    }
    return page;
}

// "scheme://host:port" of an address: what a browser sends as the page's Origin.
std::string originOf(const std::string& url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return {};
    }
    return url.substr(0, url.find('/', scheme + 3));
}

int runHeadless(const std::string& url, const BrowserSettings& settings)
{
    const std::string page = fetchPage(url, settings.caFile);
    // A 200 with an empty body is treated as failure too.
    if (page.empty()) {
        return 1;
    }
    const std::optional<EndButton> button = findEndButton(page);
    if (!button) {
        os::logFormat("KV_Browser: %s has no end button", url.substr(0, url.find('?')).c_str());
        return 1;
    }
    std::this_thread::sleep_for(settings.endDelay);
    const std::string error = sendWebSocketText(button->host, button->port, originOf(url), button->message);
    if (!error.empty()) {
        os::logFormat("KV_Browser: %s", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

BrowserSettings browserSettings(const DeploymentSettings& settings)
{
    BrowserSettings browser;
    browser.mode = settings.value("browserMode", "KV_BROWSER_MODE", "auto");
    const std::string delay = settings.value("browserEndDelayMs", "KV_BROWSER_END_DELAY_MS", "3000");
    char* end = nullptr;
    const long milliseconds = std::strtol(delay.c_str(), &end, 10);
    // Only a whole decimal count from 0 to 3600000 is accepted: "3000ms" fails because end stops
    // at 'm'. When rejected, endDelay keeps its 3000 ms default.
    if (end != delay.c_str() && *end == '\0' && milliseconds >= 0 && milliseconds <= 3600000) {
        browser.endDelay = std::chrono::milliseconds(milliseconds);
    } else {
        os::logFormat("KV_Browser: browserEndDelayMs \"%s\" is no delay; 3000 ms apply", delay.c_str());
    }
    browser.caFile = settings.value("caFile", "KV_CA_FILE", "");
    return browser;
}

int runCourseBrowser(const std::string& url, const BrowserSettings& settings)
{
    // "desktop" opens xdg-open even without a display. Any mode other than auto, headless or
    // desktop returns 2.
    if (settings.mode == "desktop" || (settings.mode == "auto" && hasDesktopBrowser())) {
        return openOnDesktop(url);
    }
    if (settings.mode != "auto" && settings.mode != "headless") {
        os::logFormat("KV_Browser: unknown browserMode \"%s\"", settings.mode.c_str());
        return 2;
    }
    return runHeadless(url, settings);
}
