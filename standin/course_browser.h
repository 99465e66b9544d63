// KV_Browser's work: show a course-ware page. Where a desktop with a browser exists, the page
// opens there (xdg-open) and the page's own end button reports to the game; without one, the
// page is fetched and, after a set delay, its end button's message is sent as the button
// would send it. Settings (install folder's settings.json, environment wins):
//   browserMode        KV_BROWSER_MODE          "auto" (default), "headless" or "desktop"
//   browserEndDelayMs  KV_BROWSER_END_DELAY_MS  headless: wait before "pressing" (default 3000)
//   caFile             KV_CA_FILE               extra CA certificates for HTTPS pages
#pragma once

#include <chrono>
#include <string>

class DeploymentSettings;

struct BrowserSettings {
    std::string mode = "auto";
    std::chrono::milliseconds endDelay{3000};
    std::string caFile;
};

BrowserSettings browserSettings(const DeploymentSettings& settings);

// The process exit code: 0 when the page was shown (desktop) or its end message sent.
int runCourseBrowser(const std::string& url, const BrowserSettings& settings);
