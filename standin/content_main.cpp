// Makes at build time what KV_Standin.exe serves from its content folder, so that a server
// listens as soon as it starts:
//   standin_content packages LIBRARY-FILE SONGS-FOLDER PACKAGE-FOLDER   each song's zip
//   standin_content certificate FOLDER        the TLS certificate and key, unless both exist
#include <cstdio>
#include <stdexcept>
#include <string>

#include "standin/song_library.h"
#include "standin/tls_certificate.h"

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (!(command == "packages" && argc == 5) && !(command == "certificate" && argc == 3)) {
        std::fprintf(stderr,
                     "usage: standin_content packages LIBRARY-FILE SONGS-FOLDER PACKAGE-FOLDER\n"
                     "       standin_content certificate FOLDER\n");
        return 2;
    }
    try {
        if (command == "packages") {
            packSongs(argv[2], argv[3], argv[4]);
        } else {
            ensureTlsFiles(argv[2]);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "standin_content: %s\n", error.what());
        return 1;
    }
    return 0;
}
