// Writing archives that lie, for the tests of the code that unpacks them: an entry whose
// headers declare a size (and a kind) its data does not have, and an end record that claims
// another number of entries than the central directory holds.
#pragma once

#include <minizip/zip.h>

#include <cstdint>
#include <string>

// Adds a stored entry with the data, whose headers declare declaredSize bytes (zip64 sizes)
// and the Unix mode (the file kind included: 0120777 makes a link). False when minizip fails.
bool addEntryDeclaring(zipFile archive, const std::string& name, const std::string& data,
                       std::uint64_t declaredSize, std::uint32_t unixMode = 0100644);

// Overwrites both entry counts of the archive's end record. False when it has none.
bool claimEntryCount(const std::string& path, std::uint16_t count);
