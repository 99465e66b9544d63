#include "standin/account_store.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <SDL2/SDL_thread.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "shell/md5.h"
#include "standin/demo_content.h"
#include "standin/internal/stored_file.h"
#include "platform/os/whole_file.h"
#include "platform/stage/image.h"
#include "standin/internal/base64.h"

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;
using Clock = std::chrono::steady_clock;

constexpr const char* kRateNames[6] = {"rhythm",   "synchronization", "expression",
                                       "accuracy", "combo",           "errorCorrection"};

void writeText(Writer& writer, const char* name, const std::string& value)
{
    writer.Key(name);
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
    writeInt(writer, "guardianIcon", 0);
    writeInt(writer, "online", 0);
    writeInt(writer, "alreadyFriend", 0);
    for (std::size_t i = 0; i < child.rates.size(); ++i) {
        writer.Key(kRateNames[i]);
        writer.Double(child.rates[i]);
    }
    writer.Key("progress");
    writer.StartObject();
    if (child.junior) {
        writePackage(writer, "KVPK-BT-JR", *child.junior);
    }
    if (child.senior) {
        writePackage(writer, "KVPK-BT-SR", *child.senior);
    }
    writer.EndObject();
    writer.Key("rankingList");
    writer.StartObject();
    writeInt(writer, "win", 0);
    writer.Key("odds");
    writer.Double(0.0);
    writeInt(writer, "ranking", 0);
    writer.EndObject();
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
std::string textOf(const rapidjson::Value& object, const char* name)
{
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() && found->value.IsString() ? found->value.GetString() : std::string();
}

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
    return CoursePackage{intOf(package, "grade", 1), intOf(package, "book", 1), intOf(package, "lesson", 1),
                         intOf(package, "courseIndex", 1)};
}

ChildProfile readChild(const rapidjson::Value& object)
{
    ChildProfile child;
    child.id = textOf(object, "_id");
    child.parentId = textOf(object, "parentId");
    child.sex = textOf(object, "sex");
    child.realName = textOf(object, "realName");
    child.ico = textOf(object, "ico");
    child.birthday = textOf(object, "birthday");
    child.gradeName = textOf(object, "gradeName");
    child.level = textOf(object, "level");
    child.state = textOf(object, "state");
    child.age = intOf(object, "age", child.age);
    child.grade = intOf(object, "grade", child.grade);
    child.book = intOf(object, "book", child.book);
    child.lesson = intOf(object, "lesson", child.lesson);
    child.courseIndex = intOf(object, "courseIndex", child.courseIndex);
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
                child.reviews.push_back({intOf(review, "book", 0), intOf(review, "lesson", 0),
                                         intOf(review, "courseReview", 0), intOf(review, "songReview", 0),
                                         intOf(review, "videoReview", 0)});
            }
        }
    }
    return child;
}

std::string randomHex(std::size_t bytes)
{
    std::vector<unsigned char> random(bytes);
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
        throw std::runtime_error("no random bytes");
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : random) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0f]);
    }
    return text;
}

ServiceAnswer invalid(const std::string& member)
{
    return ServiceAnswer::failure(kCodeInvalidRequest, "missing or empty member: " + member);
}

// The head picture a form sent as "ico": its bytes; empty when none was sent; nothing when the
// text is not the base64 of a picture the game can show (PNG or JPEG within its decoder's
// size limits), which would otherwise fill the data folder with whatever was sent.
std::optional<std::string> sentPicture(const JsonDocument& body)
{
    const std::string text = jsonGetString(body, "ico");
    if (text.empty())
        return std::string();
    std::optional<std::string> bytes = base64Decode(text);
    stage::Image image;
    const bool showable =
        bytes && image.initWithImageData(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    // The decoder library keeps its error text per thread and frees it only for threads it
    // made itself; the server's threads are not, so it goes here.
    SDL_TLSCleanup();
    if (!showable)
        return std::nullopt;
    return bytes;
}

ServiceAnswer badPicture()
{
    return ServiceAnswer::failure(kCodeInvalidRequest, "ico is no PNG or JPEG picture the game can show");
}

ServiceAnswer expired()
{
    return ServiceAnswer::failure(kCodeTokenExpired, "sign-in expired");
}

// The numbers the forms send as texts ("book", "lesson", "type").
std::optional<int> positiveNumber(const std::string& text)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int value = std::stoi(text);
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

std::string childJson(const ChildProfile& child)
{
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writeChild(writer, child, false);
    return buffer.GetString();
}

AccountStore::AccountStore(StoreSettings settings)
    : settings_(std::move(settings))
{
    std::filesystem::create_directories(settings_.dataFolder + "/pictures");
    // A write cut by a kill leaves its temporary file; nothing else writes here yet.
    os::removeUnfinishedWrites(settings_.dataFolder);
    os::removeUnfinishedWrites(settings_.dataFolder + "/pictures");
    if (const std::optional<std::string> text = os::readWholeFile(settings_.dataFolder + "/state.json")) {
        load(*text);
    } else {
        seedDemoContent();
        save();
    }
}

void AccountStore::seedDemoContent()
{
    for (DemoAccount& demo : demoAccounts()) {
        Account account;
        account.id = newId("account-");
        account.region = demo.region;
        account.phone = demo.phone;
        account.mail = demo.mail;
        account.password = hashPassword(md5Hex(demo.password), settings_.hashIterations);
        for (ChildProfile& child : demo.children) {
            child.id = newId("child-");
            child.parentId = account.id;
            child.ico = storePicture(demoPicturePng(children_.size()));
            children_.push_back(std::move(child));
        }
        accounts_.push_back(std::move(account));
    }
}

void AccountStore::load(const std::string& text)
{
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject()) {
        throw std::runtime_error("the data folder's state.json is no JSON object");
    }
    nextId_ = intOf(document, "nextId", 1);
    if (const auto accounts = document.FindMember("accounts");
        accounts != document.MemberEnd() && accounts->value.IsArray()) {
        for (const rapidjson::Value& object : accounts->value.GetArray()) {
            if (!object.IsObject())
                continue;
            Account account;
            account.id = textOf(object, "_id");
            account.region = intOf(object, "region", 0);
            account.phone = textOf(object, "phone");
            account.mail = textOf(object, "mail");
            account.password = {textOf(object, "salt"), textOf(object, "hash"),
                                intOf(object, "iterations", 0)};
            accounts_.push_back(std::move(account));
        }
    }
    if (const auto children = document.FindMember("children");
        children != document.MemberEnd() && children->value.IsArray()) {
        for (const rapidjson::Value& object : children->value.GetArray()) {
            if (object.IsObject()) {
                children_.push_back(readChild(object));
            }
        }
    }
}

void AccountStore::save()
{
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writer.Key("nextId");
    writer.Int64(nextId_);
    writer.Key("accounts");
    writer.StartArray();
    for (const Account& account : accounts_) {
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
    for (const ChildProfile& child : children_) {
        writeChild(writer, child, true);
    }
    writer.EndArray();
    writer.EndObject();
    storeFile(settings_.dataFolder + "/state.json", std::string_view(buffer.GetString(), buffer.GetSize()));
}

void AccountStore::saveOrUndo(std::vector<Account> accounts, std::vector<ChildProfile> children)
{
    try {
        save();
    } catch (...) {
        accounts_ = std::move(accounts);
        children_ = std::move(children);
        throw;
    }
}

std::string AccountStore::newId(const char* prefix)
{
    return prefix + std::to_string(nextId_++);
}

std::string AccountStore::storePicture(const std::string& bytes)
{
    const std::string key = "pic-" + md5Hex(bytes);
    const std::string path = settings_.dataFolder + "/pictures/" + key + ".png";
    if (!std::filesystem::exists(path)) {
        storeFile(path, bytes);
    }
    return key;
}

Account* AccountStore::findAccount(int region, const std::string& name)
{
    if (name.empty()) {
        return nullptr;
    }
    for (Account& account : accounts_) {
        if (account.region == region && (account.phone == name || account.mail == name)) {
            return &account;
        }
    }
    return nullptr;
}

ChildProfile* AccountStore::findChild(const std::string& childId)
{
    for (ChildProfile& child : children_) {
        if (child.id == childId) {
            return &child;
        }
    }
    return nullptr;
}

std::vector<const ChildProfile*> AccountStore::childrenOf(const std::string& accountId) const
{
    std::vector<const ChildProfile*> list;
    for (const ChildProfile& child : children_) {
        if (child.parentId == accountId) {
            list.push_back(&child);
        }
    }
    return list;
}

std::string AccountStore::openSession(std::string accountId, std::string childId, int region)
{
    // Only signing out ends sessions otherwise, so every sign-in and child choice would stay
    // for ever: expired ones go here, and an account's oldest ones beyond its limit.
    const Clock::time_point now = clockNow();
    std::erase_if(sessions_, [&](const auto& entry) { return now >= entry.second.expires; });
    std::vector<std::map<std::string, Session>::iterator> own;
    for (auto entry = sessions_.begin(); entry != sessions_.end(); ++entry) {
        if (entry->second.accountId == accountId)
            own.push_back(entry);
    }
    if (own.size() >= kLiveSessionsPerAccount) {
        const std::size_t surplus = own.size() - kLiveSessionsPerAccount + 1;
        std::partial_sort(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(surplus), own.end(),
                          [](const auto& a, const auto& b) { return a->second.expires < b->second.expires; });
        for (std::size_t index = 0; index < surplus; ++index)
            sessions_.erase(own[index]);
    }
    const std::string token = randomHex(16);
    sessions_[token] = {std::move(accountId), std::move(childId), region, now + settings_.tokenLifetime};
    return token;
}

const AccountStore::Session* AccountStore::findSession(int region, const std::string& token, TokenKind kind)
{
    const auto found = sessions_.find(token);
    if (found == sessions_.end()) {
        return nullptr;
    }
    if (clockNow() >= found->second.expires) {
        sessions_.erase(found);
        return nullptr;
    }
    const Session& session = found->second;
    if (session.region != region || (kind == TokenKind::Child && session.childId.empty())) {
        return nullptr;
    }
    return &session;
}

ServiceAnswer AccountStore::login(int region, const JsonDocument& body)
{
    const std::string userName = jsonGetString(body, "userName");
    const std::string password = jsonGetString(body, "password");
    if (userName.empty())
        return invalid("userName");
    PasswordHash stored;
    std::string accountId;
    {
        const std::lock_guard lock(mutex_);
        const Account* account = findAccount(region, userName);
        if (account == nullptr || jsonGetString(body, "role") == "1") {  // no teacher accounts here
            return ServiceAnswer::failure(kCodeNoAccount, "no such account");
        }
        stored = account->password;
        accountId = account->id;
    }
    if (!isPasswordMatch(stored, password)) {  // slow on purpose: outside the lock
        return ServiceAnswer::failure(kCodeWrongPassword, "wrong password");
    }
    const std::lock_guard lock(mutex_);
    const Account* account = findAccount(region, userName);
    if (account == nullptr || account->id != accountId) {
        return ServiceAnswer::failure(kCodeNoAccount, "no such account");
    }
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writeText(writer, "_id", account->id);
    writeText(writer, "phone", account->phone);
    writeText(writer, "mail", account->mail);
    writer.EndObject();
    ServiceAnswer answer = ServiceAnswer::success(buffer.GetString());
    answer.tokenId = openSession(account->id, {}, region);
    return answer;
}

ServiceAnswer AccountStore::listSelectChildren(int region, const JsonDocument& body)
{
    const std::lock_guard lock(mutex_);
    const Session* session = findSession(region, jsonGetString(body, "tokenId"), TokenKind::Any);
    if (session == nullptr)
        return expired();
    if (jsonGetString(body, "id") != session->accountId) {
        return ServiceAnswer::failure(kCodeNoAccount, "the id is not the signed-in account");
    }
    std::string list = "[";
    for (const ChildProfile* child : childrenOf(session->accountId)) {
        if (list.size() > 1)
            list += ",";
        list += childJson(*child);
    }
    return ServiceAnswer::success(list + "]");
}

ServiceAnswer AccountStore::selectChild(int region, const JsonDocument& body)
{
    const std::lock_guard lock(mutex_);
    const Session* session = findSession(region, jsonGetString(body, "tokenId"), TokenKind::Any);
    if (session == nullptr)
        return expired();
    const ChildProfile* child = findChild(jsonGetString(body, "childId"));
    if (child == nullptr || child->parentId != session->accountId) {
        return ServiceAnswer::failure(kCodeNoAccount, "no such child");
    }
    ServiceAnswer answer = ServiceAnswer::success(childJson(*child));
    answer.tokenId = openSession(session->accountId, child->id, region);
    return answer;
}

ServiceAnswer AccountStore::loginOut(int region, const JsonDocument& body)
{
    const std::lock_guard lock(mutex_);
    const std::string token = jsonGetString(body, "tokenId");
    const Session* session = findSession(region, token, TokenKind::Any);
    if (session == nullptr)
        return expired();
    const std::string accountId = session->accountId;
    std::erase_if(sessions_, [&](const auto& entry) { return entry.second.accountId == accountId; });
    return ServiceAnswer::success({});
}

ServiceAnswer AccountStore::getIconBase(int region, const JsonDocument& body)
{
    const std::lock_guard lock(mutex_);
    if (findSession(region, jsonGetString(body, "tokenId"), TokenKind::Any) == nullptr)
        return expired();
    const std::string key = jsonGetString(body, "ico");
    std::optional<std::string> bytes;
    if (key.empty() || key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos ||
        !(bytes = os::readWholeFile(settings_.dataFolder + "/pictures/" + key + ".png"))) {
        return ServiceAnswer::failure(kCodeNoAccount, "no such picture");
    }
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    const std::string encoded = base64Encode(*bytes);
    writer.String(encoded.c_str(), static_cast<rapidjson::SizeType>(encoded.size()));
    return ServiceAnswer::success(buffer.GetString());
}

ServiceAnswer AccountStore::addChild(int region, const JsonDocument& body)
{
    const std::lock_guard lock(mutex_);
    const Session* session = findSession(region, jsonGetString(body, "tokenId"), TokenKind::Any);
    if (session == nullptr)
        return expired();
    if (jsonGetString(body, "id") != session->accountId) {
        return ServiceAnswer::failure(kCodeNoAccount, "the id is not the signed-in account");
    }
    const std::string realName = jsonGetString(body, "realName");
    if (realName.empty())
        return invalid("realName");
    const std::optional<std::string> picture = sentPicture(body);
    if (!picture)
        return badPicture();
    const Account* account = nullptr;
    for (const Account& candidate : accounts_) {
        if (candidate.id == session->accountId)
            account = &candidate;
    }
    if (account == nullptr)
        return ServiceAnswer::failure(kCodeNoAccount, "no such account");
    // The first child needs no code; further ones need the code sent to the account's phone or mail.
    if (!childrenOf(account->id).empty()) {
        if (const int result =
                checkCode(region, {account->phone, account->mail}, "8", jsonGetString(body, "code"));
            result != kCodeOk) {
            return ServiceAnswer::failure(result, "verification failed");
        }
    }
    ChildProfile child;
    child.id = newId("child-");
    child.parentId = account->id;
    child.realName = realName;
    child.sex = jsonGetString(body, "sex") == "0" ? "0" : "1";
    child.birthday = jsonGetString(body, "birthday");
    child.ico = storePicture(picture->empty() ? demoPicturePng(children_.size()) : *picture);
    auto before = std::pair(accounts_, children_);
    children_.push_back(child);
    saveOrUndo(std::move(before.first), std::move(before.second));
    return ServiceAnswer::success(childJson(child));
}

ServiceAnswer AccountStore::updateChild(int region, const JsonDocument& body)
{
    const std::lock_guard lock(mutex_);
    const Session* session = findSession(region, jsonGetString(body, "tokenId"), TokenKind::Any);
    if (session == nullptr)
        return expired();
    ChildProfile* child = findChild(jsonGetString(body, "childrenId"));
    if (child == nullptr || child->parentId != session->accountId) {
        return ServiceAnswer::failure(kCodeNoAccount, "no such child");
    }
    const std::string realName = jsonGetString(body, "realName");
    if (realName.empty())
        return invalid("realName");
    const std::optional<std::string> picture = sentPicture(body);
    if (!picture)
        return badPicture();
    auto before = std::pair(accounts_, children_);
    child->realName = realName;
    child->sex = jsonGetString(body, "sex") == "0" ? "0" : "1";
    child->birthday = jsonGetString(body, "birthday");
    if (!picture->empty()) {
        child->ico = storePicture(*picture);
    }
    saveOrUndo(std::move(before.first), std::move(before.second));
    return ServiceAnswer::success(childJson(*child));
}

ServiceAnswer AccountStore::regist(int region, const JsonDocument& body)
{
    const std::string userName = jsonGetString(body, "userName");
    const std::string mail = jsonGetString(body, "mail");
    const std::string password = jsonGetString(body, "password");
    if (userName.empty() && mail.empty())
        return invalid("userName or mail");
    if (password.empty())
        return invalid("password");
    {
        const std::lock_guard lock(mutex_);
        if (findAccount(region, userName) != nullptr)
            return ServiceAnswer::failure(kCodePhoneUsed, "phone used");
        if (findAccount(region, mail) != nullptr)
            return ServiceAnswer::failure(kCodeMailUsed, "mail used");
        if (const int result =
                checkCode(region, {mail.empty() ? userName : mail}, "1", jsonGetString(body, "code"));
            result != kCodeOk) {
            return ServiceAnswer::failure(result, "verification failed");
        }
    }
    // The form sends the password as typed; what the login sends, and so what is kept, is its MD5.
    const PasswordHash hash = hashPassword(md5Hex(password), settings_.hashIterations);
    const std::lock_guard lock(mutex_);
    if (findAccount(region, userName) != nullptr || findAccount(region, mail) != nullptr) {
        return ServiceAnswer::failure(userName.empty() ? kCodeMailUsed : kCodePhoneUsed,
                                      "registered meanwhile");
    }
    auto before = std::pair(accounts_, children_);
    accounts_.push_back({newId("account-"), region, userName, mail, hash});
    saveOrUndo(std::move(before.first), std::move(before.second));
    return ServiceAnswer::success({});
}

ServiceAnswer AccountStore::resetPasswd(int region, const JsonDocument& body)
{
    const std::string userName = jsonGetString(body, "userName");
    const std::string mail = jsonGetString(body, "mail");
    const std::string password = jsonGetString(body, "newPassword");
    const std::string address = mail.empty() ? userName : mail;
    if (address.empty())
        return invalid("userName or mail");
    if (password.empty())
        return invalid("newPassword");
    {
        const std::lock_guard lock(mutex_);
        if (findAccount(region, address) == nullptr)
            return ServiceAnswer::failure(kCodeNoAccount, "no such account");
        if (const int result = checkCode(region, {address}, "6", jsonGetString(body, "code"));
            result != kCodeOk) {
            return ServiceAnswer::failure(result, "verification failed");
        }
    }
    const PasswordHash hash = hashPassword(md5Hex(password), settings_.hashIterations);
    const std::lock_guard lock(mutex_);
    Account* account = findAccount(region, address);
    if (account == nullptr)
        return ServiceAnswer::failure(kCodeNoAccount, "no such account");
    auto before = std::pair(accounts_, children_);
    account->password = hash;
    const std::string accountId = account->id;
    saveOrUndo(std::move(before.first), std::move(before.second));
    std::erase_if(sessions_, [&](const auto& entry) { return entry.second.accountId == accountId; });
    return ServiceAnswer::success({});
}

ServiceAnswer AccountStore::smsMessage(int region, const JsonDocument& body)
{
    return requestCode(region, jsonGetString(body, "userName"), true, body);
}

ServiceAnswer AccountStore::smsEmail(int region, const JsonDocument& body)
{
    return requestCode(region, jsonGetString(body, "email"), false, body);
}

ServiceAnswer AccountStore::requestCode(int region, const std::string& address, bool isPhone,
                                        const JsonDocument& body)
{
    if (address.empty())
        return invalid(isPhone ? "userName" : "email");
    const std::string smsType = jsonGetString(body, "smsType");
    const std::lock_guard lock(mutex_);
    const Account* account = findAccount(region, address);
    if (smsType == "1" && account != nullptr) {
        return ServiceAnswer::failure(kCodeAlreadyRegistered, "already registered");
    }
    if (smsType == "6" && account == nullptr) {
        return ServiceAnswer::failure(kCodeNoAccount, "no such account");
    }
    if (smsType == "8") {
        const Session* session = findSession(region, jsonGetString(body, "tokenId"), TokenKind::Any);
        if (session == nullptr)
            return expired();
        if (account == nullptr || account->id != session->accountId) {
            return ServiceAnswer::failure(kCodeNoAccount, "not the signed-in account");
        }
    }
    if (smsType != "1" && smsType != "6" && smsType != "8")
        return invalid("smsType");
    const std::string key = std::to_string(region) + "|" + address;
    const auto now = clockNow();
    if (const auto earlier = codes_.find(key);
        earlier != codes_.end() && now - earlier->second.sent < settings_.codeInterval) {
        return ServiceAnswer::failure(isPhone ? kCodePhoneTooFrequent : kCodeMailTooFrequent, "too frequent");
    }
    codes_[key] = {smsType, now};
    std::fprintf(stderr, "standin: verification code %s for %s (region %d)\n",
                 settings_.verificationCode.c_str(), address.c_str(), region);
    return ServiceAnswer::success({});
}

int AccountStore::checkCode(int region, const std::vector<std::string>& addresses, const std::string& smsType,
                            const std::string& code)
{
    if (code != settings_.verificationCode) {
        return kCodeWrongVerification;
    }
    for (const std::string& address : addresses) {
        const auto found = codes_.find(std::to_string(region) + "|" + address);
        if (!address.empty() && found != codes_.end() && found->second.smsType == smsType &&
            clockNow() - found->second.sent < settings_.codeLifetime) {
            codes_.erase(found);
            return kCodeOk;
        }
    }
    return kCodeVerificationExpired;
}

void AccountStore::advanceClock(std::chrono::seconds by)
{
    const std::lock_guard lock(mutex_);
    clockAdvance_ += by;
}

std::optional<ChildProfile> AccountStore::childOfToken(int region, const std::string& token)
{
    const std::lock_guard lock(mutex_);
    const Session* session = findSession(region, token, TokenKind::Child);
    const ChildProfile* child = session == nullptr ? nullptr : findChild(session->childId);
    return child == nullptr ? std::nullopt : std::optional<ChildProfile>(*child);
}

ServiceAnswer AccountStore::findReview(int region, const JsonDocument& body)
{
    const std::lock_guard lock(mutex_);
    const Session* session = findSession(region, jsonGetString(body, "tokenId"), TokenKind::Child);
    if (session == nullptr)
        return expired();
    if (jsonGetString(body, "childId") != session->childId)
        return invalid("childId");
    const ChildProfile* child = findChild(session->childId);
    if (child == nullptr)
        return ServiceAnswer::failure(kCodeNoAccount, "no such child");
    // One array per course book, each with the reviews of its lessons in lesson order.
    std::map<int, std::map<int, const LessonReview*>> books;
    for (const LessonReview& review : child->reviews) {
        books[review.book][review.lesson] = &review;
    }
    const int lastBook = books.empty() ? 0 : books.rbegin()->first;
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writer.Key("teach");
    writer.StartArray();
    for (int book = 1; book <= lastBook; ++book) {
        writer.StartArray();
        const auto lessons = books.find(book);
        const int lastLesson = lessons == books.end() ? 0 : lessons->second.rbegin()->first;
        for (int lesson = 1; lesson <= lastLesson; ++lesson) {
            const auto found = lessons->second.find(lesson);
            const LessonReview empty{book, lesson, 0, 0, 0};
            const LessonReview& review = found == lessons->second.end() ? empty : *found->second;
            writeReview(writer, review);
        }
        writer.EndArray();
    }
    writer.EndArray();
    writer.EndObject();
    return ServiceAnswer::success(buffer.GetString());
}

ServiceAnswer AccountStore::saveReview(int region, const JsonDocument& body)
{
    const std::lock_guard lock(mutex_);
    const Session* session = findSession(region, jsonGetString(body, "tokenId"), TokenKind::Child);
    if (session == nullptr)
        return expired();
    if (jsonGetString(body, "childId") != session->childId)
        return invalid("childId");
    const std::optional<int> type = positiveNumber(jsonGetString(body, "type"));
    const std::optional<int> book = positiveNumber(jsonGetString(body, "book"));
    const std::optional<int> lesson = positiveNumber(jsonGetString(body, "lesson"));
    if (!type || (*type != 1 && *type != 2 && *type != 4))
        return invalid("type");
    if (!book || *book > 100)
        return invalid("book");
    if (!lesson || *lesson > 100)
        return invalid("lesson");
    auto before = std::pair(accounts_, children_);
    ChildProfile* child = findChild(session->childId);
    if (child == nullptr)
        return ServiceAnswer::failure(kCodeNoAccount, "no such child");
    auto found = std::find_if(child->reviews.begin(), child->reviews.end(), [&](const LessonReview& review) {
        return review.book == *book && review.lesson == *lesson;
    });
    if (found == child->reviews.end()) {
        child->reviews.push_back({*book, *lesson, 0, 0, 0});
        found = std::prev(child->reviews.end());
    }
    (*type == 1 ? found->courseReview : *type == 2 ? found->videoReview : found->songReview) = 1;
    saveOrUndo(std::move(before.first), std::move(before.second));
    return ServiceAnswer::success({});
}
