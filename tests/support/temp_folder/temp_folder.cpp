/*
 * Makes a unique folder with mkdtemp under the system's temporary folder and keeps its path with a
 * trailing "/", so relative names can be appended directly. The destructor removes the whole tree
 * and ignores any error. Writes create missing parent folders, and reads give an empty string when
 * the file cannot be read.
 */
#include "tests/support/temp_folder/temp_folder.h"

#include "platform/os/whole_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kv_test_XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy
    // of the pattern rather than the std::string's own buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    mPath = std::string(buffer.data()) + "/";
}

TempFolder::~TempFolder()
{
    std::error_code error;
    std::filesystem::remove_all(mPath, error);
}

std::string TempFolder::write(std::string_view relative, std::string_view content) const
{
    const std::filesystem::path file = mPath + std::string(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return file.string();
}

std::string TempFolder::read(std::string_view relative) const
{
    return os::readWholeFile(mPath + std::string(relative)).value_or(std::string());
}
