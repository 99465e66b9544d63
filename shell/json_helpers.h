// Reading members of JSON answers and building flat JSON request bodies. Servers and course
// pages can send anything: every getter returns its absent value (-1, "", 0.0, a failed
// document, no items) for text that does not parse, a root that is no object, a missing
// member, or a member of another type. Only the first member of a name counts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

// A parsed JSON text with the outcome of its parse.
struct JsonDocument {
    rapidjson::Document document;
    rapidjson::ParseErrorCode parseError = rapidjson::kParseErrorDocumentEmpty;

    bool isParsed() const { return parseError == rapidjson::kParseErrorNone; }
};

// Parses the whole text (zero bytes included). Nesting deeper than 256 levels counts as a
// failed parse, so that no later walk of the document runs out of stack.
JsonDocument parseJson(std::string_view text);

// The first member named `name` as a 32-bit integer; -1 when absent or not such an integer.
// The Value forms read an object inside a parsed document (no object: the absent value).
int jsonGetInt(const JsonDocument& document, const std::string& name);
int jsonGetInt(const rapidjson::Value& object, const std::string& name);

// The first member named `name` as text, escaped zero characters included; "" when absent or
// not a string.
std::string jsonGetString(const JsonDocument& document, const std::string& name);
std::string jsonGetString(const rapidjson::Value& object, const std::string& name);

// The first member named `name` as a document of its own (written out and parsed again), so
// that its members can be read with the getters; a failed document when absent or not an
// object.
JsonDocument jsonGetObject(const JsonDocument& document, const std::string& name);

// The first member named `name` as a number: doubles unchanged, integers of any width
// converted; 0.0 when absent or not a number.
double jsonGetDouble(const JsonDocument& document, const std::string& name);

// The elements of every array member named `name`, each written back as compact JSON text,
// in order; members of that name that are no array are skipped.
std::vector<std::string> jsonGetArrayItems(const JsonDocument& document, const std::string& name);

// Builder of a flat JSON object of string members, kept in the order they were added.
class JsonBody {
public:
    JsonBody();

    // Copies both texts; adding a name twice gives two members of that name.
    void addString(const std::string& name, const std::string& value);
    // The object in compact form: no white space, standard escapes, UTF-8 unchanged.
    std::string toString() const;

private:
    rapidjson::Document document_;
};
