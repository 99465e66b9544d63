/*
 * Parses JSON after a bracket-depth check, then reads typed values of the first member with a
 * given name, each reader falling back to its absent value. Nested objects come back as new
 * documents: they are written out compactly and parsed again. Array elements come back as compact
 * text. JsonBody collects string members in an object document and writes that document out the
 * same compact way.
 */
#include "shell/json_helpers.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

// This is the deepest nesting parseJson accepts; one more level fails.
constexpr int kMaxNesting = 256;

// Counts bracket depth outside strings: the parser would cope (it runs iteratively), but
// writing a value back and copying it recurse once per level.
bool nestsDeeperThan(std::string_view text, int limit)
{
    // Brackets inside strings are not counted, and a backslash hides the next character. So in
    // "a\"[" the escaped quote does not end the string and the bracket stays uncounted.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char character : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (character == '\\') {
                escaped = true;
            } else if (character == '"') {
                inString = false;
            }
        } else if (character == '"') {
            inString = true;
        } else if (character == '[' || character == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if (character == ']' || character == '}') {
            // Extra closers only lower the count; whether the text is valid is left to the parser.
            --depth;
        }
    }
    return false;
}

// A linear scan in document order, so the first of several members with the same name wins.
const rapidjson::Value* findFirstMember(const rapidjson::Value& object, const std::string& name)
{
    if (!object.IsObject()) {
        return nullptr;
    }
    for (const auto& member : object.GetObject()) {
        // Whole names: one with an escaped zero character is another name.
        if (std::string_view(member.name.GetString(), member.name.GetStringLength()) == name) {
            return &member.value;
        }
    }
    return nullptr;
}

const rapidjson::Value* findFirstMember(const JsonDocument& document, const std::string& name)
{
    // A failed document is an empty object after parseJson, but isParsed still makes every member
    // read as absent.
    return document.isParsed() ? findFirstMember(document.document, name) : nullptr;
}

int intOf(const rapidjson::Value* value)
{
    // IsInt holds only for integers that fit 32 signed bits, so 3000000000 or 2.5 gives -1. A
    // stored -1 reads the same as an absent member.
    return value != nullptr && value->IsInt() ? value->GetInt() : -1;
}

// The whole text, escaped zero characters included: cutting it there would let "name\u0000x"
// pass for "name". Checks of names and paths refuse control characters.
std::string stringOf(const rapidjson::Value* value)
{
    return value != nullptr && value->IsString() ? std::string(value->GetString(), value->GetStringLength())
                                                 : std::string();
}

std::string toCompactText(const rapidjson::Value& value)
{
    // The buffer starts with room for 256 bytes and grows as needed.
    rapidjson::StringBuffer buffer(nullptr, 256);
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

JsonDocument parseJson(std::string_view text)
{
    JsonDocument parsed;
    // Starts as an empty object, so a text refused by the depth check still yields an object.
    parsed.document.SetObject();
    if (nestsDeeperThan(text, kMaxNesting)) {
        // This error code only makes isParsed false; no parse runs.
        parsed.parseError = rapidjson::kParseErrorTermination;
        return parsed;
    }
    // Iterative parsing keeps nesting off the call stack. The explicit length lets the parse cover
    // the whole view rather than stopping at a zero byte.
    parsed.document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    parsed.parseError = parsed.document.GetParseError();
    if (!parsed.isParsed()) {
        // A failed parse is reset to an empty object, so code that reads the document directly
        // finds no members.
        parsed.document.SetObject();
    }
    return parsed;
}

int jsonGetInt(const JsonDocument& document, const std::string& name)
{
    return intOf(findFirstMember(document, name));
}

int jsonGetInt(const rapidjson::Value& object, const std::string& name)
{
    return intOf(findFirstMember(object, name));
}

std::string jsonGetString(const JsonDocument& document, const std::string& name)
{
    return stringOf(findFirstMember(document, name));
}

std::string jsonGetString(const rapidjson::Value& object, const std::string& name)
{
    return stringOf(findFirstMember(object, name));
}

JsonDocument jsonGetObject(const JsonDocument& document, const std::string& name)
{
    const rapidjson::Value* value = findFirstMember(document, name);
    if (value == nullptr || !value->IsObject()) {
        // Empty text never parses, which gives the failed, empty-object document.
        return parseJson("");
    }
    // The member is no deeper than the outer text, so its re-parse passes the depth check. The
    // result shares nothing with the document it came from.
    return parseJson(toCompactText(*value));
}

double jsonGetDouble(const JsonDocument& document, const std::string& name)
{
    const rapidjson::Value* value = findFirstMember(document, name);
    // GetDouble converts every numeric kind, so 7 reads as 7.0.
    return value != nullptr && value->IsNumber() ? value->GetDouble() : 0.0;
}

std::vector<std::string> jsonGetArrayItems(const JsonDocument& document, const std::string& name)
{
    std::vector<std::string> items;
    // Unlike the single-value readers, this reads every member with the name. For example,
    // {"a":[1],"a":[2,3]} gives "1", "2", "3".
    if (!document.isParsed() || !document.document.IsObject()) {
        return items;
    }
    for (const auto& member : document.document.GetObject()) {
        if (std::string_view(member.name.GetString(), member.name.GetStringLength()) != name ||
            !member.value.IsArray()) {
            continue;
        }
        for (const auto& element : member.value.GetArray()) {
            // Each element text, such as {"x":1}, can be handed to parseJson again.
            items.push_back(toCompactText(element));
        }
    }
    return items;
}

JsonBody::JsonBody()
{
    // The root must be an object before AddMember is first called.
    document_.SetObject();
}

void JsonBody::addString(const std::string& name, const std::string& value)
{
    auto& allocator = document_.GetAllocator();
    // Both values are copied into the document's allocator, so the caller's strings may go away
    // after the call. The explicit lengths keep zero bytes.
    document_.AddMember(
        rapidjson::Value(name.data(), static_cast<rapidjson::SizeType>(name.size()), allocator),
        rapidjson::Value(value.data(), static_cast<rapidjson::SizeType>(value.size()), allocator), allocator);
}

std::string JsonBody::toString() const
{
    return toCompactText(document_);
}
