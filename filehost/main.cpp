// KV_Filehost.exe: serves the "web" folder of the current directory on port 8124 until the
// process is ended.
#include <sys/resource.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "filehost/file_server.h"
#include "filehost/internal/open_file.h"
#include "filehost/routes.h"
#include "platform/os/log.h"

namespace {

// Every connection holds a file handle, and a file being sent one more: the usual soft limit
// of 1024 would make a few hundred idle clients hold back everyone else.
void raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            os::logLine("KV_Filehost: cannot raise the limit of open files");
        }
    }
}

}  // namespace

int main()
{
    raiseOpenFileLimit();
    if (!OpenFile::isOpenBeneathSupported()) {
        os::logLine("KV_Filehost: this system cannot open files beneath a folder (openat2), which keeps "
                    "requests inside \"web\"");
        return 1;
    }
    FileServer server({.port = 8124,
                       .threadPoolSize = 4,
                       .address = "",
                       .reuseAddress = true,
                       .timeoutRequest = std::chrono::seconds(5),
                       .timeoutContent = std::chrono::seconds(300)});
    addFilehostRoutes(server);

    std::optional<std::string> failure;
    std::thread serverThread([&server, &failure] { failure = server.start(); });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    serverThread.join();
    if (failure) {
        os::logLine("KV_Filehost: " + *failure);
        return 1;
    }
    return 0;
}
