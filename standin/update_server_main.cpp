// KV_UpdateServer.exe: the stand-in update server on 127.0.0.1.
//   KV_UpdateServer.exe --root DIR [--port N]   (N 0: a free port; the port is printed)
#include "standin/update_package.h"
#include "standin/update_server.h"

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    std::string root;
    int port = 8490;
    // Options come in pairs: unknown options and a last option without a value are ignored, and a
    // later --root or --port overrides an earlier one.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--root") {
            root = argv[i + 1];
        } else if (option == "--port") {
            // atoi gives 0 for text that is no number, which then means a free port rather than an
            // error.
            port = std::atoi(argv[i + 1]);
        }
    }
    if (root.empty() || port < 0 || port > 65535) {
        std::fprintf(stderr, "usage: KV_UpdateServer.exe --root DIR [--port N]\n");
        return 2;
    }
    ensureNetworkTestFile(root);
    UpdateServer updates(root);
    httplib::Server server;
    updates.registerRoutes(server);
    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound < 0) {
        std::fprintf(stderr, "KV_UpdateServer: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // Only the port goes to stdout, flushed at once, so a parent reading the pipe learns it before
    // listening blocks.
    std::printf("%d\n", bound);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
