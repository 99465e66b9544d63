/*
 * Builds and appends the update log's lines. formatUpdateLogLine turns a time, the program word,
 * the installed and update versions and a step text into one line. appendUpdateLog opens the log
 * for appending on each call, writes that line for the current time and closes the file again.
 */
#include "upgrader/update_log.h"

#include <array>
#include <cstdio>
#include <memory>

std::string formatUpdateLogLine(std::time_t when, std::string_view program, std::string_view installedVersion,
                                std::string_view version, std::string_view step)
{
    std::tm local{};
    ::localtime_r(&when, &local);
    std::array<char, 64> stamp{};
    // strftime returns 0 when the stamp does not fit the 64 bytes, and the line then starts with
    // no time; %X gives the time in the current locale's form.
    const std::size_t stampLength = std::strftime(stamp.data(), stamp.size(), "%Y/%m/%d %X ", &local);
    std::string line(stamp.data(), stampLength);
    line += " ";
    line += "   ";
    line += program;
    line += "   localVersion:";
    line += installedVersion;
    line += "   UpdateVersion:";
    line += version;
    line += "   ";
    line += step;
    line += "\n";
    return line;
}

void appendUpdateLog(const std::string& folder, std::string_view program, std::string_view installedVersion,
                     std::string_view version, std::string_view step)
{
    const std::string path = folder + std::string(kUpdateLogFile);
    // The unique_ptr closes the file on every return; a failed open returns before the time is
    // read, so that step is simply not logged.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "a"), &std::fclose);
    if (!file) {
        return;
    }
    const std::string line =
        formatUpdateLogLine(std::time(nullptr), program, installedVersion, version, step);
    std::fwrite(line.data(), 1, line.size(), file.get());
}
