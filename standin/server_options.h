// The command line of KV_Standin.exe.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct StandinOptions {
    std::string dataFolder;     // --data DIR: accounts, children, pictures
    std::string contentFolder;  // --content DIR: library.json, packages/, tls/ (default: beside the program)
    int httpPort = 8480;        // --http-port N: regions 0, 1, 2 on N, N+1, N+2; 0: free ports
    int httpsPort = 8443;       // --https-port N: region 0's application server over TLS; 0: free
    std::string portsFile;      // --ports-file FILE: the served addresses as deployment settings
    int tokenLifetimeSeconds = 7200;  // --token-lifetime S
    int hashIterations = 200000;      // --hash-iterations N
    int codeIntervalSeconds = 60;     // --code-interval S: least time between two codes to one address
    std::string courseSocket = "127.0.0.1:55560";  // --course-socket HOST:PORT
    std::string verificationCode = "123456";       // --verification-code DIGITS
};

// The options, or an error text that names the bad argument.
struct ParsedOptions {
    std::optional<StandinOptions> options;
    std::string error;
};

ParsedOptions parseStandinOptions(const std::vector<std::string>& arguments);

inline constexpr const char* kStandinUsage =
    "usage: KV_Standin.exe --data DIR [--content DIR] [--http-port N] [--https-port N]\n"
    "       [--ports-file FILE] [--token-lifetime S] [--hash-iterations N] [--code-interval S]\n"
    "       [--course-socket HOST:PORT] [--verification-code DIGITS]\n";
