/*
 * Converts the account store's state to and from JSON text with RapidJSON. storeStateText writes
 * nextId, the accounts with their salt, hash and iteration count, and the children with their
 * reviews. childJson and reviewJson reuse the same child and review writers for answers, and
 * childJson leaves out the reviews. Reading is lenient: readStoreState throws only when the text
 * is not a JSON object, skips array entries that are not objects, and falls back to defaults for
 * each missing or mistyped member.
 */
#include "standin/account_state_file.h"

#include <stdexcept>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "shell/json_helpers.h"

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The rate names in the order of ChildProfile::rates; index i of rates is written and read under
// kRateNames[i], so the two must stay the same length and order.
constexpr const char* kRateNames[6] = {"rhythm",   "synchronization", "expression",
                                       "accuracy", "combo",           "errorCorrection"};

void writeText(Writer& writer, const char* name, const std::string& value)
{
    writer.Key(name);
    // The length is passed explicitly, so the whole string is written even if it holds zero bytes.
    writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

void writeInt(Writer& writer, const char* name, int value)
{
    writer.Key(name);
    writer.Int(value);
}

void writeReview(Writer& writer, const LessonReview& review)
{
    writer.StartObject();
    writeInt(writer, "book", review.book);
    writeInt(writer, "lesson", review.lesson);
    writeInt(writer, "courseReview", review.courseReview);
    writeInt(writer, "songReview", review.songReview);
    writeInt(writer, "videoReview", review.videoReview);
    writer.EndObject();
}

void writePackage(Writer& writer, const char* name, const CoursePackage& package)
{
    writer.Key(name);
    writer.StartObject();
    writeInt(writer, "grade", package.grade);
    writeInt(writer, "book", package.book);
    writeInt(writer, "lesson", package.lesson);
    writeInt(writer, "courseIndex", package.courseIndex);
    writer.EndObject();
}

void writeChild(Writer& writer, const ChildProfile& child, bool withReviews)
{
    writer.StartObject();
    writeText(writer, "_id", child.id);
    writeText(writer, "parentId", child.parentId);
    writeText(writer, "sex", child.sex);
    writeText(writer, "realName", child.realName);
    writeText(writer, "ico", child.ico);
    writeText(writer, "birthday", child.birthday);
    writeText(writer, "gradeName", child.gradeName);
    writeText(writer, "level", child.level);
    writeText(writer, "state", child.state);
    writeInt(writer, "age", child.age);
    writeInt(writer, "grade", child.grade);
    writeInt(writer, "book", child.book);
    writeInt(writer, "lesson", child.lesson);
    writeInt(writer, "courseIndex", child.courseIndex);
    // guardianIcon, online and alreadyFriend are always written as 0, and readChild does not read
    // them back.
    writeInt(writer, "guardianIcon", 0);
    writeInt(writer, "online", 0);
    writeInt(writer, "alreadyFriend", 0);
    for (std::size_t i = 0; i < child.rates.size(); ++i) {
        writer.Key(kRateNames[i]);
        writer.Double(child.rates[i]);
    }
    writer.Key("progress");
    writer.StartObject();
    // A missing package writes no member, so progress may be an empty object, and readChild then
    // leaves that package empty too.
    if (child.junior) {
        writePackage(writer, "KVPK-BT-JR", *child.junior);
    }
    if (child.senior) {
        writePackage(writer, "KVPK-BT-SR", *child.senior);
    }
    writer.EndObject();
    // rankingList is a fixed all-zero object in every child written.
    writer.Key("rankingList");
    writer.StartObject();
    writeInt(writer, "win", 0);
    writer.Key("odds");
    writer.Double(0.0);
    writeInt(writer, "ranking", 0);
    writer.EndObject();
    // The stored state keeps the reviews, while the child in an answer leaves them out.
    if (withReviews) {
        writer.Key("reviews");
        writer.StartArray();
        for (const LessonReview& review : child.reviews) {
            writeReview(writer, review);
        }
        writer.EndArray();
    }
    writer.EndObject();
}

// Readers of the persisted state: a missing or mistyped member keeps the default.
int intOf(const rapidjson::Value& object, const char* name, int fallback)
{
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() && found->value.IsInt() ? found->value.GetInt() : fallback;
}

std::optional<CoursePackage> packageOf(const rapidjson::Value& progress, const char* name)
{
    const auto found = progress.FindMember(name);
    if (found == progress.MemberEnd() || !found->value.IsObject()) {
        return std::nullopt;
    }
    const rapidjson::Value& package = found->value;
    // A package that is present but lacks members takes 1 for each missing one, as CoursePackage
    // does.
    return CoursePackage{intOf(package, "grade", 1), intOf(package, "book", 1), intOf(package, "lesson", 1),
                         intOf(package, "courseIndex", 1)};
}

ChildProfile readChild(const rapidjson::Value& object)
{
    ChildProfile child;
    child.id = jsonGetString(object, "_id");
    child.parentId = jsonGetString(object, "parentId");
    child.sex = jsonGetString(object, "sex");
    child.realName = jsonGetString(object, "realName");
    child.ico = jsonGetString(object, "ico");
    child.birthday = jsonGetString(object, "birthday");
    child.gradeName = jsonGetString(object, "gradeName");
    child.level = jsonGetString(object, "level");
    child.state = jsonGetString(object, "state");
    // The fallbacks are the ChildProfile defaults, so a stored child without "age" comes back aged
    // 6.
    child.age = intOf(object, "age", child.age);
    child.grade = intOf(object, "grade", child.grade);
    child.book = intOf(object, "book", child.book);
    child.lesson = intOf(object, "lesson", child.lesson);
    child.courseIndex = intOf(object, "courseIndex", child.courseIndex);
    // Rates accept any number type, so an integer 1 reads as 1.0.
    for (std::size_t i = 0; i < child.rates.size(); ++i) {
        const auto found = object.FindMember(kRateNames[i]);
        if (found != object.MemberEnd() && found->value.IsNumber()) {
            child.rates[i] = found->value.GetDouble();
        }
    }
    if (const auto progress = object.FindMember("progress");
        progress != object.MemberEnd() && progress->value.IsObject()) {
        child.junior = packageOf(progress->value, "KVPK-BT-JR");
        child.senior = packageOf(progress->value, "KVPK-BT-SR");
    }
    if (const auto reviews = object.FindMember("reviews");
        reviews != object.MemberEnd() && reviews->value.IsArray()) {
        for (const rapidjson::Value& review : reviews->value.GetArray()) {
            if (review.IsObject()) {
                // Missing review members become 0 here, unlike LessonReview's own default of 1 for
                // book and lesson.
                child.reviews.push_back({intOf(review, "book", 0), intOf(review, "lesson", 0),
                                         intOf(review, "courseReview", 0), intOf(review, "songReview", 0),
                                         intOf(review, "videoReview", 0)});
            }
        }
    }
    return child;
}

}  // namespace

StoreState readStoreState(std::string_view text)
{
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject()) {
        throw std::runtime_error("the data folder's state.json is no JSON object");
    }
    StoreState state;
    // A missing or non-int nextId starts again at 1.
    state.nextId = intOf(document, "nextId", 1);
    if (const auto accounts = document.FindMember("accounts");
        accounts != document.MemberEnd() && accounts->value.IsArray()) {
        for (const rapidjson::Value& object : accounts->value.GetArray()) {
            if (!object.IsObject())
                continue;
            Account account;
            account.id = jsonGetString(object, "_id");
            account.region = intOf(object, "region", 0);
            account.phone = jsonGetString(object, "phone");
            account.mail = jsonGetString(object, "mail");
            // Missing salt or hash members give empty texts, and missing iterations give 0.
            account.password = {jsonGetString(object, "salt"), jsonGetString(object, "hash"),
                                intOf(object, "iterations", 0)};
            state.accounts.push_back(std::move(account));
        }
    }
    if (const auto children = document.FindMember("children");
        children != document.MemberEnd() && children->value.IsArray()) {
        for (const rapidjson::Value& object : children->value.GetArray()) {
            if (object.IsObject()) {
                state.children.push_back(readChild(object));
            }
        }
    }
    return state;
}

std::string storeStateText(const StoreState& state)
{
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writer.Key("nextId");
    writer.Int64(state.nextId);
    writer.Key("accounts");
    writer.StartArray();
    for (const Account& account : state.accounts) {
        writer.StartObject();
        writeText(writer, "_id", account.id);
        writeInt(writer, "region", account.region);
        writeText(writer, "phone", account.phone);
        writeText(writer, "mail", account.mail);
        writeText(writer, "salt", account.password.saltHex);
        writeText(writer, "hash", account.password.hashHex);
        writeInt(writer, "iterations", account.password.iterations);
        writer.EndObject();
    }
    writer.EndArray();
    writer.Key("children");
    writer.StartArray();
    for (const ChildProfile& child : state.children) {
        writeChild(writer, child, true);
    }
    writer.EndArray();
    writer.EndObject();
    // The result is built with GetSize, so its length is exact.
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string childJson(const ChildProfile& child)
{
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    // Passes false so the answer form carries no reviews.
    writeChild(writer, child, false);
    return buffer.GetString();
}

std::string reviewJson(const LessonReview& review)
{
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writeReview(writer, review);
    return buffer.GetString();
}
