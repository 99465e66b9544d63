// KV_Browser.exe: the course-ware browser the game starts with one argument, the course
// address (see standin/course_browser.h).
#include <curl/curl.h>

#include <cstdio>

#include "shell/deployment_settings.h"
#include "standin/course_browser.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: KV_Browser.exe COURSE-ADDRESS\n");
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const int code = runCourseBrowser(argv[1], browserSettings(DeploymentSettings::installed()));
    curl_global_cleanup();
    return code;
}
