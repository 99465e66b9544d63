// The update log: one text line per notable step, appended to "UpdateRecord.dll" in the
// engine's folder so that a failed update can be traced. Nothing reads it back; a log that
// cannot be opened is skipped.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

inline constexpr std::string_view kUpdateLogFile = "UpdateRecord.dll";

// "2026/03/07 14:05:09  " + "   " + program + "   localVersion:" + installed +
// "   UpdateVersion:" + version + "   " + step + "\n", the time as local time.
std::string formatUpdateLogLine(std::time_t when, std::string_view program, std::string_view installedVersion,
                                std::string_view version, std::string_view step);

// Appends the line for now to folder + "UpdateRecord.dll".
void appendUpdateLog(const std::string& folder, std::string_view program, std::string_view installedVersion,
                     std::string_view version, std::string_view step);
