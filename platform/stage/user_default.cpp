/*
 * Keeps a small persistent key-value store for the user's settings: values that are text,
 * integers, booleans or reals under text keys, held in memory and mirrored to one JSON file. A
 * single instance is made on the first getInstance call; its constructor works out the file path
 * and loads the file into the Store's ordered map. Every get reads only that map and converts
 * between kinds where it can. Every set or delete changes the map and then rewrites the whole file
 * through Store::save. destroyInstance drops the instance, so the next getInstance reads the file
 * again.
 */
#include "platform/stage/user_default.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <unistd.h>
#include <variant>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "platform/os/whole_file.h"
#include "platform/stage/log.h"

namespace stage {
namespace {

using Value = std::variant<std::string, long long, bool, double>;

// Uses HOME when it is set and not empty, then the password entry's directory for the current
// user, and otherwise "." so the path is relative to the working directory.
std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return ".";
}

// A function-local static holds the one instance; getInstance fills it and destroyInstance empties
// it.
std::unique_ptr<UserDefault>& instanceSlot()
{
    static std::unique_ptr<UserDefault> instance;
    return instance;
}

std::optional<long long> parseInteger(const std::string& text)
{
    // strtoll sets errno only on a range error, so it is cleared first. The end pointer must reach
    // the terminator, so " 12" gives 12 but "12 " and "12abc" give nothing. Empty text is rejected
    // on its own, because strtoll would stop at the terminator and return 0.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0')
        return std::nullopt;
    return value;
}

std::optional<double> parseReal(const std::string& text)
{
    // Follows the same rules as parseInteger: "2.5" gives 2.5, "2.5x" and "" give nothing, and an
    // out-of-range value gives nothing through errno.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || errno != 0 || *end != '\0')
        return std::nullopt;
    return value;
}

}  // namespace

// A std::map keeps the keys sorted, so save writes them in key order whatever order they were set
// in.
struct UserDefault::Store {
    std::string path;
    std::map<std::string, Value> values;

    // The pointer stays valid only until the map is next changed.
    const Value* find(const std::string& key) const
    {
        auto found = values.find(key);
        return found == values.end() ? nullptr : &found->second;
    }

    void load()
    {
        const std::optional<std::string> text = os::readWholeFile(path);
        // A missing or unreadable file leaves the map empty, and the first save creates the file.
        if (!text)
            return;  // no file yet: no values
        rapidjson::Document document;
        document.Parse(text->c_str());
        // The store also starts empty when the text is not a JSON object, such as an array or a
        // bare number. The rename error is ignored, and the next save writes a new file at the
        // original path.
        if (document.HasParseError() || !document.IsObject()) {
            // Keep the unreadable file for a person to look at; the store starts empty.
            const std::string aside = path + ".broken";
            std::error_code ignored;
            std::filesystem::rename(path, aside, ignored);
            log("stage: UserDefault: %s is not a JSON object; moved to %s, starting empty", path.c_str(),
                aside.c_str());
            return;
        }
        // By index: the iterators' comparison is ambiguous under C++20 rules.
        const auto members = document.MemberBegin();
        for (rapidjson::SizeType index = 0; index < document.MemberCount(); ++index) {
            const auto& member = members[index];
            const std::string key(member.name.GetString(), member.name.GetStringLength());
            const auto& value = member.value;
            // The order of the checks decides the kind. Booleans are checked before numbers.
            // IsInt64 comes before IsNumber, so 3 becomes long long 3, while 3.5 and integers
            // above the int64 range become double. Arrays, objects and null are dropped and so
            // vanish at the next save.
            if (value.IsString()) {
                values[key] = std::string(value.GetString(), value.GetStringLength());
            } else if (value.IsBool()) {
                values[key] = value.GetBool();
            } else if (value.IsInt64()) {
                values[key] = static_cast<long long>(value.GetInt64());
            } else if (value.IsNumber()) {
                values[key] = value.GetDouble();
            } else {
                log("stage: UserDefault: key \"%s\" has a value of no stored kind; ignored", key.c_str());
            }
        }
    }

    // Writes the whole map as a pretty-printed JSON object. The parent folder is created if needed
    // and its permissions are set to owner-only; if creating it fails, the permissions step is
    // skipped and the write is still tried. The file is written with mode 0600 and a trailing
    // newline. Returns false, after a log line, only when that write fails.
    bool save() const
    {
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        for (const auto& [key, value] : values) {
            writer.Key(key.c_str(), rapidjson::SizeType(key.size()));
            // Each alternative of the variant goes to its own writer call, and double is the
            // remaining case.
            std::visit(
                [&writer](const auto& stored) {
                    using T = std::decay_t<decltype(stored)>;
                    if constexpr (std::is_same_v<T, std::string>) {
                        writer.String(stored.c_str(), rapidjson::SizeType(stored.size()));
                    } else if constexpr (std::is_same_v<T, long long>) {
                        writer.Int64(stored);
                    } else if constexpr (std::is_same_v<T, bool>) {
                        writer.Bool(stored);
                    } else {
                        writer.Double(stored);
                    }
                },
                value);
        }
        writer.EndObject();
        std::error_code folderError;
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::filesystem::create_directories(folder, folderError);
        if (!folderError) {
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, folderError);
        }
        std::string error;
        if (!os::writeFileAtomically(path, std::string(buffer.GetString(), buffer.GetSize()) + "\n", 0600,
                                     &error)) {
            log("stage: UserDefault: cannot write %s (%s)", path.c_str(), error.c_str());
            return false;
        }
        return true;
    }
};

UserDefault* UserDefault::getInstance()
{
    auto& instance = instanceSlot();
    if (!instance)
        instance.reset(new UserDefault());
    return instance.get();
}

void UserDefault::destroyInstance()
{
    instanceSlot().reset();
}

// The path must be set before load reads it.
UserDefault::UserDefault()
    : store_(std::make_unique<Store>())
{
    store_->path = getFilePath();
    store_->load();
}

UserDefault::~UserDefault() = default;

std::string UserDefault::getFilePath()
{
    std::string base;
    // XDG_CONFIG_HOME is used only when it is an absolute path. For example, "/tmp/cfg" is used as
    // it stands, while "cfg" or an empty value falls back to HOME + "/.config".
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        base = config;
    } else {
        base = homeFolder() + "/.config";
    }
    return base + "/KV_Keyplay/UserDefault.json";
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) const
{
    const Value* value = store_->find(key);
    if (!value)
        return defaultValue;
    if (const auto* text = std::get_if<std::string>(value))
        return *text;
    if (const auto* integer = std::get_if<long long>(value))
        return std::to_string(*integer);
    if (const auto* flag = std::get_if<bool>(value))
        return *flag ? "true" : "false";
    // Reals go through a default ostream with six significant digits: 3.14159265 reads as
    // "3.14159".
    std::ostringstream real;
    real << std::get<double>(*value);
    return real.str();
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) const
{
    const Value* value = store_->find(key);
    if (!value)
        return defaultValue;
    // A real is truncated toward zero (2.9 gives 2, -2.9 gives -2). Text must parse as a whole
    // integer: "12" gives 12, while "12.5" gives the default.
    if (const auto* integer = std::get_if<long long>(value))
        return int(*integer);
    if (const auto* flag = std::get_if<bool>(value))
        return *flag ? 1 : 0;
    if (const auto* real = std::get_if<double>(value))
        return int(*real);
    // This is reached only for text, since the other three kinds returned above.
    return int(parseInteger(std::get<std::string>(*value)).value_or(defaultValue));
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) const
{
    const Value* value = store_->find(key);
    if (!value)
        return defaultValue;
    // Any nonzero integer is true. Text counts only as exactly "true" or "false" ("1" gives the
    // default), and a real always gives the default.
    if (const auto* flag = std::get_if<bool>(value))
        return *flag;
    if (const auto* integer = std::get_if<long long>(value))
        return *integer != 0;
    if (const auto* text = std::get_if<std::string>(value)) {
        if (*text == "true")
            return true;
        if (*text == "false")
            return false;
    }
    return defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) const
{
    // The float default is widened to double and narrowed back, so it returns unchanged.
    return float(getDoubleForKey(key, defaultValue));
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) const
{
    const Value* value = store_->find(key);
    if (!value)
        return defaultValue;
    // A boolean gives the default, not 0 or 1. Text is parsed with parseReal.
    if (const auto* real = std::get_if<double>(value))
        return *real;
    if (const auto* integer = std::get_if<long long>(value))
        return double(*integer);
    if (const auto* text = std::get_if<std::string>(value))
        return parseReal(*text).value_or(defaultValue);
    return defaultValue;
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value)
{
    // The new value replaces a value of any other kind under the key. The save result is not
    // checked here; on failure the value still stays in memory for later gets.
    store_->values[key] = value;
    store_->save();
}

void UserDefault::setIntegerForKey(const std::string& key, int value)
{
    store_->values[key] = static_cast<long long>(value);
    store_->save();
}

void UserDefault::setBoolForKey(const std::string& key, bool value)
{
    store_->values[key] = value;
    store_->save();
}

void UserDefault::setFloatForKey(const std::string& key, float value)
{
    // Stored as a double, so 0.1f is kept as the double nearest that float and reads back as the
    // same float.
    setDoubleForKey(key, double(value));
}

void UserDefault::setDoubleForKey(const std::string& key, double value)
{
    store_->values[key] = value;
    store_->save();
}

bool UserDefault::hasKey(const std::string& key) const
{
    return store_->find(key) != nullptr;
}

void UserDefault::deleteValueForKey(const std::string& key)
{
    // The file is rewritten only when a key was actually removed.
    if (store_->values.erase(key) > 0)
        store_->save();
}

bool UserDefault::flush()
{
    return store_->save();
}

}  // namespace stage
