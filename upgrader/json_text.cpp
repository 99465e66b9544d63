/*
 * Writes and reads the update chain's JSON with JsonCpp builders: output is compact and keeps
 * non-ASCII bytes unescaped, and reads stop after the first value.
 */
#include "upgrader/json_text.h"

#include "platform/os/whole_file.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

std::string writeJsonCompact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    // An empty indentation makes the builder emit no spaces or newlines between tokens.
    builder["indentation"] = "";
    builder["emitUTF8"] = true;  // bytes at or above 0x80 pass unchanged
    return Json::writeString(builder, value);
}

std::string writeJsonLine(const Json::Value& value)
{
    return writeJsonCompact(value) + "\n";
}

std::optional<Json::Value> readJsonText(std::string_view text)
{
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
        return std::nullopt;
    }
    return value;
}

Json::Value readJsonFile(const std::string& path)
{
    // A missing file becomes an empty text, which fails to parse, so a missing file and an empty
    // one both give the null value.
    return readJsonText(os::readWholeFile(path).value_or(std::string())).value_or(Json::Value());
}
