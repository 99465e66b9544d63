// JSON texts and files of the update chain, on JsonCpp. Objects are written compactly with
// their members in ascending byte order of the names, and strings keep their bytes as held
// (code page 936 texts included), where JsonCpp's fast writer would escape them wrongly.
#pragma once

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>

// The value without spaces, e.g. {"id":"1.0.0"}.
std::string writeJsonCompact(const Json::Value& value);
// The same followed by "\n": the launcher messages and most update files.
std::string writeJsonLine(const Json::Value& value);

// The first JSON value of the text (anything after it is ignored); nothing when the text
// does not start with one.
[[nodiscard]] std::optional<Json::Value> readJsonText(std::string_view text);

// The file's first JSON value; a null value when the file is missing or holds none.
[[nodiscard]] Json::Value readJsonFile(const std::string& path);
