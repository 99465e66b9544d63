// Linked into the test programs of programs that listen on fixed ports (8124, 6003, 55560):
// before main, the test process moves into a network namespace of its own with nothing but a
// loopback device, and so do the programs it starts. No other program on the machine can then
// hold those ports, and the test takes none from anyone. Needs root; without it the test runs
// in the machine's network and says so.
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool bringUpLoopback()
{
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(probe, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        up = ::ioctl(probe, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(probe);
    return up;
}

// Runs during static initialisation, while the process has one thread: a namespace entered
// later would hold only the thread that entered it.
[[maybe_unused]] const bool kPrivateNetwork = [] {
    if (::unshare(CLONE_NEWNET) != 0) {
        std::fprintf(stderr,
                     "note: no network namespace of its own (%s): fixed ports are shared with the machine\n",
                     std::strerror(errno));
        return false;
    }
    if (!bringUpLoopback()) {
        std::fprintf(stderr, "cannot bring up the loopback device of the test's network namespace: %s\n",
                     std::strerror(errno));
        std::abort();
    }
    return true;
}();

}  // namespace
