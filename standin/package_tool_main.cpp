// KV_PackageTool.exe: publishes a folder as an update version on the stand-in update server.
//   KV_PackageTool.exe --source DIR --root SERVER_DIR --version V --code-text TEXT
//       [--base-url URL] [--edition-folder F] [--code C] [--update-state S]
//       [--remove-exe NAME]... [--remove-res NAME]... [--description TEXT]
//       [--signing-key-file FILE]
//   KV_PackageTool.exe --new-signing-key FILE
// A signing key file holds the publisher's private key as 64 hexadecimal digits; the new key's
// public half, printed, is what installs get as their "packagePublicKey" setting.
#include "standin/update_package.h"
#include "platform/os/whole_file.h"
#include "upgrader/package_signature.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Creates a new key pair and writes the private half as one hex line to a file that must not
// already exist (O_EXCL), then prints the public half. It returns 1 without printing when the file
// cannot be created or fully written.
int makeSigningKey(const std::string& path)
{
    const SigningKeys keys = makeSigningKeys();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const std::string line = keys.privateKeyHex + "\n";
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        std::fprintf(stderr, "KV_PackageTool: cannot write a new key to %s (it must not exist yet)\n",
                     path.c_str());
        if (fd >= 0) {
            ::close(fd);
        }
        return 1;
    }
    ::close(fd);
    std::printf("%s\n", keys.publicKeyHex.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    PackageRequest request;
    request.baseUrl = "http://127.0.0.1:8490";
    // Options are read as option-value pairs, so i steps by two and each value is argv[i + 1].
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        // A new key is made at once and the program ends, so options parsed before it go unused
        // and options after it are never read.
        if (option == "--new-signing-key") {
            return makeSigningKey(value);
        } else if (option == "--source") {
            request.sourceFolder = value;
        } else if (option == "--root") {
            request.serverRoot = value;
        } else if (option == "--version") {
            request.version = value;
        } else if (option == "--code-text") {
            request.codeText = value;
        } else if (option == "--base-url") {
            request.baseUrl = value;
        } else if (option == "--edition-folder") {
            request.editionFolder = value;
        } else if (option == "--code") {
            request.code = value;
        } else if (option == "--update-state") {
            request.updateState = value;
        } else if (option == "--remove-exe") {
            request.removeExe.push_back(value);
        } else if (option == "--remove-res") {
            request.removeRes.push_back(value);
        } else if (option == "--description") {
            request.description = value;
        } else if (option == "--signing-key-file") {
            // An unreadable file reads as empty, and only the first line is kept, so a key file
            // ending in a line break yields just the hex digits. An empty first line stops the
            // program with exit code 2.
            const std::string key = os::readWholeFile(value).value_or(std::string());
            request.signingKeyHex = key.substr(0, key.find_first_of("\r\n"));
            if (request.signingKeyHex.empty()) {
                std::fprintf(stderr, "KV_PackageTool: no key in %s\n", value.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "KV_PackageTool: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    // Source, server root and version are required. Exit code 2 marks a usage error and 1 a failed
    // publish.
    if (request.sourceFolder.empty() || request.serverRoot.empty() || request.version.empty()) {
        std::fprintf(stderr,
                     "usage: KV_PackageTool.exe --source DIR --root SERVER_DIR --version V --code-text TEXT\n"
                     "       [--signing-key-file FILE]  |  KV_PackageTool.exe --new-signing-key FILE\n");
        return 2;
    }
    std::string error;
    const auto published = publishUpdatePackage(request, error);
    if (!published) {
        std::fprintf(stderr, "KV_PackageTool: %s\n", error.c_str());
        return 1;
    }
    // On success, prints the package path and its MD5, separated by a space.
    std::printf("%s %s\n", published->packagePath.c_str(), published->md5.c_str());
    return 0;
}
