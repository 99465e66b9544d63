// Unpacking a downloaded song package: every entry of the zip into the song's folder, then
// the zip is deleted in every case, so that a damaged package is downloaded again.
#pragma once

#include <string>

// Unpacks every entry below folder ("/" is added when missing) and deletes the zip. False
// when the archive does not open, holds no entry, or any entry cannot be unpacked (the other
// entries are still unpacked). Entry names that would leave the folder are refused.
bool unpackSongPackage(const std::string& zipPath, const std::string& folder);
