/*
 * Unpacks a downloaded song zip entry by entry into a folder, and then deletes the zip whether or
 * not unpacking succeeded.
 */
#include "menus/song_package.h"

#include "platform/os/log.h"
#include "platform/os/text_encoding.h"
#include "upgrader/zip_front.h"

#include <cstdio>

bool unpackSongPackage(const std::string& zipPath, const std::string& folder)
{
    bool complete = false;
    if (zipfront::ZipHandle archive = zipfront::zipOpen(os::utf8ToWide(zipPath))) {
        zipfront::zipSetBaseFolder(archive.get(), os::utf8ToWide(folder));
        zipfront::ZipItem count;
        // The item read at index -1 is used only for its index field, which serves as the number
        // of entries.
        zipfront::zipGetItem(archive.get(), -1, count);
        // An archive with no entries counts as a failure.
        complete = count.index > 0;
        for (int index = 0; index < count.index; ++index) {
            zipfront::ZipItem item;
            if (zipfront::zipGetItem(archive.get(), index, item) != zipfront::ZipResult::Ok ||
                zipfront::zipExtractItem(archive.get(), index, item.name) != zipfront::ZipResult::Ok) {
                os::logLine("cannot unpack entry " + std::to_string(index) + " of " + zipPath);
                // One bad entry marks the result false, but the loop still tries the remaining
                // entries.
                complete = false;
            }
        }
        zipfront::zipClose(std::move(archive));
    } else {
        os::logLine("cannot open the package " + zipPath);
    }
    // Reached on every path, so a failed package is removed too and can be downloaded again.
    std::remove(zipPath.c_str());
    return complete;
}
