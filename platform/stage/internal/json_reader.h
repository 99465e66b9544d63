// Reading our own JSON files (layouts, particle and animation files): the file as one object,
// and typed values that throw FileFormatError naming the key when a value has the wrong form,
// so that a loader refuses the whole file with one clear message.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "platform/stage/geometry.h"

namespace stage::internal {

using KeySet = std::set<std::string_view>;

class FileFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file found through FileUtils as one JSON object; null (logged as "no <kind> file ...",
// "<kind> ... is not JSON" or "... must be one JSON object") otherwise.
std::unique_ptr<rapidjson::Document> readJsonObjectFile(const std::string& filename, const char* kind);

class JsonReader {
public:
    using Value = rapidjson::Value;

    // where: the start of every message ("file: node root/ok").
    explicit JsonReader(std::string where)
        : where_(std::move(where))
    {
    }

    [[noreturn]] void fail(const std::string& what) const;

    const Value* find(const Value& object, const char* key) const;
    std::string string(const Value& value, const char* key) const;
    float number(const Value& value, const char* key) const;
    int integer(const Value& value, const char* key) const;
    bool boolean(const Value& value, const char* key) const;
    std::vector<float> numbers(const Value& value, const char* key, std::size_t low, std::size_t high) const;
    Vec2 vec2(const Value& value, const char* key) const;
    Size size(const Value& value, const char* key) const;                      // fails for negative sides
    std::uint8_t byte(float number, const char* key) const;                    // fails outside 0..255
    Color4B color(const Value& value, const char* key, bool withAlpha) const;  // 0..255 each
    Color3B color3(const Value& value, const char* key) const;
    // A number or [x, y].
    Vec2 scale(const Value& value, const char* key) const;
    std::string choice(const Value& value, const char* key, const KeySet& allowed) const;
    // Logs the keys of object that are not in known ("<where>: unknown key "k" ignored").
    void warnUnknownKeys(const Value& object, const KeySet& known) const;

private:
    std::string where_;
};

}  // namespace stage::internal
