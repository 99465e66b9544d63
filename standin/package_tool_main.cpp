// KV_PackageTool.exe: publishes a folder as an update version on the stand-in update server.
//   KV_PackageTool.exe --source DIR --root SERVER_DIR --version V --code-text TEXT
//       [--base-url URL] [--edition-folder F] [--code C] [--update-state S]
//       [--remove-exe NAME]... [--remove-res NAME]... [--description TEXT]
#include "standin/update_package.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    PackageRequest request;
    request.baseUrl = "http://127.0.0.1:8490";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--source") {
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
        } else {
            std::fprintf(stderr, "KV_PackageTool: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (request.sourceFolder.empty() || request.serverRoot.empty() || request.version.empty()) {
        std::fprintf(
            stderr,
            "usage: KV_PackageTool.exe --source DIR --root SERVER_DIR --version V --code-text TEXT\n");
        return 2;
    }
    std::string error;
    const auto published = publishUpdatePackage(request, error);
    if (!published) {
        std::fprintf(stderr, "KV_PackageTool: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s %s\n", published->packagePath.c_str(), published->md5.c_str());
    return 0;
}
