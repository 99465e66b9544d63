// The stand-in sign-in and application server: the three regions from one program, each on
// its own HTTP port with the sign-in API ("/kovaro-passport/user/...") and the application
// API ("/kovaro-app/app/...", under "/piano" in region 2), and region 0's application API
// also over HTTPS. Every answer follows the common form (HTTP 200, "code" 0 for success).
#pragma once

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "standin/account_store.h"
#include "standin/fault_switches.h"
#include "standin/song_library.h"

namespace httplib {
class Server;
}

struct ServerSettings {
    int httpPort = 8480;   // regions 0, 1, 2 on this port and the next two; 0: free ports
    int httpsPort = 8443;  // region 0 over TLS; 0: a free port
    std::string certificateFile;
    std::string keyFile;
    std::string courseSocket = "127.0.0.1:55560";  // where the course page's end button reports
};

// The base addresses the running server answers on, in the keys of the install folder's
// deployment settings.
struct ServedAddresses {
    std::string passportBase[3];
    std::string appBase[3];
};

class StandinServer {
public:
    StandinServer(ServerSettings settings, AccountStore& store, const SongLibrary& library);
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    // Binds every port and returns once every server accepts connections; throws
    // std::runtime_error when a port is taken or a server does not start.
    ServedAddresses start();
    void stop();  // ends every server, also right after start()

    FaultSwitches& faults() { return faults_; }

private:
    void addRoutes(httplib::Server& server, int region, const std::string& appPrefix);

    ServerSettings settings_;
    AccountStore& store_;
    const SongLibrary& library_;
    FaultSwitches faults_;
    std::vector<std::unique_ptr<httplib::Server>> servers_;
    std::vector<std::future<void>> loops_;  // each server's accept loop, on a thread of its own
};

// The served addresses as a deployment settings file, plus "caFile" and "verificationCode".
std::string settingsJson(const ServedAddresses& addresses, const std::string& caFile,
                         const std::string& code);
