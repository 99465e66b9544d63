/*
 * Serializes a ServiceAnswer with rapidjson in a fixed key order, leaving out tokenId and
 * returnData when their strings are empty. A success with data gives
 * {"code":0,"message":"ok","returnData":{"data":...}}.
 */
#include "standin/service_answer.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

std::string ServiceAnswer::toJson() const
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("code");
    writer.Int(code);
    writer.Key("message");
    writer.String(message.c_str(), static_cast<rapidjson::SizeType>(message.size()));
    if (!tokenId.empty()) {
        writer.Key("tokenId");
        writer.String(tokenId.c_str(), static_cast<rapidjson::SizeType>(tokenId.size()));
    }
    if (!dataJson.empty()) {
        writer.Key("returnData");
        writer.StartObject();
        writer.Key("data");
        // RawValue copies dataJson into the output unchecked, so it must already be one
        // well-formed JSON value.
        writer.RawValue(dataJson.c_str(), dataJson.size(), rapidjson::kObjectType);
        writer.EndObject();
    }
    writer.EndObject();
    return buffer.GetString();
}
