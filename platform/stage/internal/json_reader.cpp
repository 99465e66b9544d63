/*
 * Loads a JSON file through FileUtils and accepts it only as a single object, then reads typed
 * values from it with JsonReader, whose every failed check throws FileFormatError starting with
 * the reader's where_ text. The typed readers build on each other: vec2, size and color go through
 * numbers, which checks the array length and then each item, and color passes each part through
 * byte. readJsonObjectFile logs and returns null rather than throwing, so a caller can tell a
 * missing or unparsable file from a malformed value inside it.
 */
#include "platform/stage/internal/json_reader.h"

#include <rapidjson/error/en.h>

#include "platform/stage/file_utils.h"
#include "platform/stage/log.h"

namespace stage::internal {

std::unique_ptr<rapidjson::Document> readJsonObjectFile(const std::string& filename, const char* kind)
{
    FileUtils* files = FileUtils::getInstance();
    // An empty name is handled like a missing file: both log and return null without reading
    // anything.
    if (filename.empty() || !files->isFileExist(filename)) {
        log("stage: no %s file %s", kind, filename.c_str());
        return nullptr;
    }
    auto document = std::make_unique<rapidjson::Document>();
    document->Parse(files->getStringFromFile(filename).c_str());
    // GetErrorOffset is the byte within the file text where parsing stopped, logged with
    // rapidjson's English message for the error.
    if (document->HasParseError()) {
        log("stage: %s %s is not JSON: %s at byte %zu", kind, filename.c_str(),
            rapidjson::GetParseError_En(document->GetParseError()), document->GetErrorOffset());
        return nullptr;
    }
    // Valid JSON whose top level is an array or a plain value is refused too, so callers can look
    // up keys on the root at once.
    if (!document->IsObject()) {
        log("stage: %s %s must be one JSON object", kind, filename.c_str());
        return nullptr;
    }
    return document;
}

void JsonReader::fail(const std::string& what) const
{
    throw FileFormatError(where_ + ": " + what);
}

const JsonReader::Value* JsonReader::find(const Value& object, const char* key) const
{
    // object must be a JSON object. A missing key gives null, not a failure; the pointer points
    // into the document and is valid only while that document lives.
    const auto found = object.FindMember(key);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

std::string JsonReader::string(const Value& value, const char* key) const
{
    if (!value.IsString())
        fail(std::string("\"") + key + "\" must be a text");
    return std::string(value.GetString(), value.GetStringLength());
}

float JsonReader::number(const Value& value, const char* key) const
{
    if (!value.IsNumber())
        fail(std::string("\"") + key + "\" must be a number");
    return value.GetFloat();
}

int JsonReader::integer(const Value& value, const char* key) const
{
    // rapidjson keeps 2.0 as a double, so it fails here while 2 passes; numbers outside int's
    // range fail as well.
    if (!value.IsInt())
        fail(std::string("\"") + key + "\" must be a whole number");
    return value.GetInt();
}

bool JsonReader::boolean(const Value& value, const char* key) const
{
    if (!value.IsBool())
        fail(std::string("\"") + key + "\" must be true or false");
    return value.GetBool();
}

std::vector<float> JsonReader::numbers(const Value& value, const char* key, std::size_t low,
                                       std::size_t high) const
{
    // Length is checked before item types. For low 3 and high 4 the message reads "must be an
    // array of 3 to 4 numbers"; with equal bounds of 2 it reads "an array of 2 numbers".
    if (!value.IsArray() || value.Size() < low || value.Size() > high) {
        fail(std::string("\"") + key + "\" must be an array of " + std::to_string(low) +
             (low == high ? "" : " to " + std::to_string(high)) + " numbers");
    }
    std::vector<float> result;
    for (const Value& item : value.GetArray()) {
        if (!item.IsNumber())
            fail(std::string("\"") + key + "\" must be an array of numbers");
        result.push_back(item.GetFloat());
    }
    return result;
}

Vec2 JsonReader::vec2(const Value& value, const char* key) const
{
    const std::vector<float> pair = numbers(value, key, 2, 2);
    return Vec2(pair[0], pair[1]);
}

Size JsonReader::size(const Value& value, const char* key) const
{
    const std::vector<float> pair = numbers(value, key, 2, 2);
    if (pair[0] < 0 || pair[1] < 0)
        fail(std::string("\"") + key + "\" must not be negative");
    return Size(pair[0], pair[1]);
}

std::uint8_t JsonReader::byte(float number, const char* key) const
{
    // The range is checked before the cast, which truncates: 127.9 becomes 127, while 255.5 fails.
    if (number < 0 || number > 255)
        fail(std::string("\"") + key + "\" must lie in 0..255");
    return std::uint8_t(number);
}

Color4B JsonReader::color(const Value& value, const char* key, bool withAlpha) const
{
    // Without alpha the array must have exactly 3 parts; with alpha it may have 3 or 4, and a
    // missing alpha stays 255. For [255, 128, 0] the result is 255, 128, 0, 255.
    const std::vector<float> parts = numbers(value, key, 3, withAlpha ? 4 : 3);
    Color4B result{byte(parts[0], key), byte(parts[1], key), byte(parts[2], key), 255};
    if (parts.size() == 4)
        result.a = byte(parts[3], key);
    return result;
}

Color3B JsonReader::color3(const Value& value, const char* key) const
{
    const Color4B full = color(value, key, false);
    return Color3B{full.r, full.g, full.b};
}

Vec2 JsonReader::scale(const Value& value, const char* key) const
{
    // A single number scales both axes alike, so 1.5 gives (1.5, 1.5); anything else must be an
    // array of exactly two numbers.
    if (value.IsNumber())
        return Vec2(value.GetFloat(), value.GetFloat());
    return vec2(value, key);
}

std::string JsonReader::choice(const Value& value, const char* key, const KeySet& allowed) const
{
    std::string text = string(value, key);
    // Matching is exact on the text, so case matters.
    if (allowed.count(text) == 0)
        fail(std::string("\"") + key + "\" has no choice \"" + text + "\"");
    return text;
}

void JsonReader::warnUnknownKeys(const Value& object, const KeySet& known) const
{
    // Unknown keys are only logged and nothing is thrown, so the file still loads.
    for (const auto& member : object.GetObject()) {
        const std::string_view key(member.name.GetString(), member.name.GetStringLength());
        if (known.count(key) == 0)
            log("stage: %s: unknown key \"%s\" ignored", where_.c_str(), key.data());
    }
}

}  // namespace stage::internal
