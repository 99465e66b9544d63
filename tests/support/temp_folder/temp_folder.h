// A fresh, empty folder under the system's temporary folder for one test, removed with
// everything in it when the object goes. path() ends in "/".
#pragma once

#include <string>
#include <string_view>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return mPath; }

    // Writes a file below the folder (making its folders) and returns its full path.
    std::string write(std::string_view relative, std::string_view content) const;
    // Reads a file below the folder; empty when it cannot be read.
    std::string read(std::string_view relative) const;

private:
    std::string mPath;
};
