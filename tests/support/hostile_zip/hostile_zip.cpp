/*
 * Builds zip archives whose metadata disagrees with their contents. An entry's declared size comes
 * from minizip's raw mode, and the entry counts are set by patching bytes of the end record in the
 * finished file.
 */
#include "tests/support/hostile_zip/hostile_zip.h"

#include <zlib.h>

#include <fstream>
#include <iterator>

bool addEntryDeclaring(zipFile archive, const std::string& name, const std::string& data,
                       std::uint64_t declaredSize, std::uint32_t unixMode)
{
    constexpr uLong kMadeOnUnix = 0x031E;
    zip_fileinfo info{};
    info.external_fa = static_cast<uLong>(unixMode) << 16;
    // Method 0 with raw set makes minizip store the bytes as given and take the sizes and CRC from
    // the closing call. That is how declaredSize reaches the headers.
    if (zipOpenNewFileInZip4_64(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeOnUnix, 0,
                                1) != ZIP_OK) {
        return false;
    }
    // The CRC matches the real data, so only the size is false.
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    return zipWriteInFileInZip(archive, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK &&
        zipCloseFileInZipRaw64(archive, declaredSize, crc) == ZIP_OK;
}

bool claimEntryCount(const std::string& path, std::uint16_t count)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto end = bytes.rfind("PK\x05\x06");
    if (end == std::string::npos) {
        return false;
    }
    // The two counts are little-endian 16-bit fields, 8 and 10 bytes past the signature; a count
    // of 258 is written as 0x02 0x01.
    const char little[2] = {static_cast<char>(count & 0xFF), static_cast<char>(count >> 8)};
    for (const std::size_t offset : {end + 8, end + 10}) {
        file.seekp(static_cast<std::streamoff>(offset));
        file.write(little, 2);
    }
    return static_cast<bool>(file);
}
