// KV_Standin.exe: the stand-in sign-in and application server. Runs until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "platform/os/program_path.h"
#include "standin/account_store.h"
#include "standin/internal/stored_file.h"
#include "standin/server_options.h"
#include "standin/song_library.h"
#include "standin/standin_server.h"
#include "standin/tls_certificate.h"

int main(int argc, char** argv)
{
    const ParsedOptions parsed = parseStandinOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "KV_Standin: %s\n%s", parsed.error.c_str(), kStandinUsage);
        return 2;
    }
    const StandinOptions& options = *parsed.options;
    // Signals are taken by sigwait below, never by the server threads started after this.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const std::string content =
            options.contentFolder.empty() ? os::installFolder() + "standin-content" : options.contentFolder;
        std::filesystem::create_directories(options.dataFolder);
        AccountStore store({options.dataFolder, options.hashIterations,
                            std::chrono::seconds(options.tokenLifetimeSeconds), options.verificationCode,
                            std::chrono::seconds(600), std::chrono::seconds(options.codeIntervalSeconds)});
        // The packages and the certificate come from the build: nothing to make before listening.
        const SongLibrary library(content + "/library.json", content + "/packages");
        const TlsFiles tls = tlsFilesIn(content + "/tls");
        StandinServer server(
            {options.httpPort, options.httpsPort, tls.certificatePath, tls.keyPath, options.courseSocket},
            store, library);
        const ServedAddresses addresses = server.start();
        // Absolute, so the file stays usable from the install folder the game runs in.
        const std::string settings = settingsJson(
            addresses, std::filesystem::absolute(tls.certificatePath).string(), options.verificationCode);
        if (!options.portsFile.empty()) {
            storeFile(options.portsFile, settings + "\n");
        }
        std::printf("KV_Standin: demo verification code %s\nKV_Standin: serving %s\n",
                    options.verificationCode.c_str(), settings.c_str());
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "KV_Standin: %s\n", error.what());
        return 1;
    }
    return 0;
}
