/*
 * Keeps the accounts, children, pictures and lesson reviews of the sign-in service in a data
 * folder, and answers its requests. Each request method reads its members from the JSON body,
 * takes mutex_ around its use of state_, and returns a ServiceAnswer. Request methods that change
 * state_ copy it first and save through saveOrUndo, so a failed write of state.json puts the copy
 * back and rethrows. Sessions live in sessions_ and verification codes in codes_, and both are
 * given times from clockNow(). login, regist and resetPasswd do their slow hashing or matching
 * without the lock, then look the account up again before using it.
 */
#include "standin/account_store.h"

#include <SDL2/SDL_thread.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/os/base64.h"
#include "platform/os/whole_file.h"
#include "platform/stage/image.h"
#include "shell/md5.h"
#include "standin/demo_content.h"
#include "standin/internal/stored_file.h"

namespace {

// The failure for a missing or bad member, naming that member in the message.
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
    // An empty ico is not an error; the empty string tells the caller that no picture was sent.
    // addChild then stores a demo picture, and updateChild keeps the child's old one.
    if (text.empty())
        return std::string();
    // Text that is not base64 leaves bytes empty, so showable is false and the result is nothing.
    const std::optional<std::vector<std::uint8_t>> decoded = os::base64Decode(text);
    std::optional<std::string> bytes;
    if (decoded)
        bytes.emplace(decoded->begin(), decoded->end());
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
    // At most six digits keeps stoi within int range (999999 at most). A sign fails the digit
    // check, and "0" or "000" pass it but are turned away by value > 0.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int value = std::stoi(text);
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

AccountStore::AccountStore(StoreSettings settings)
    : settings_(std::move(settings))
    , sessions_(settings_.tokenLifetime)
    , codes_(settings_.verificationCode, settings_.codeLifetime, settings_.codeInterval)
{
    // create_directories also makes dataFolder itself and throws when it cannot, so the store is
    // then not built.
    std::filesystem::create_directories(settings_.dataFolder + "/pictures");
    // A write cut by a kill leaves its temporary file; nothing else writes here yet.
    os::removeUnfinishedWrites(settings_.dataFolder);
    os::removeUnfinishedWrites(settings_.dataFolder + "/pictures");
    // A missing state.json seeds the demo content and saves it at once. A state.json that exists
    // but is not a JSON object throws from readStoreState and is not replaced.
    if (const std::optional<std::string> text = os::readWholeFile(settings_.dataFolder + "/state.json")) {
        state_ = readStoreState(*text);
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
        // Demo passwords are kept as the hash of md5Hex of the typed text, the same wire form that
        // login compares against.
        account.password = hashPassword(md5Hex(demo.password), settings_.hashIterations);
        for (ChildProfile& child : demo.children) {
            child.id = newId("child-");
            child.parentId = account.id;
            // The demo picture is chosen by the number of children already stored and the child's
            // sex.
            child.ico = storePicture(demoPicturePng(state_.children.size(), child.sex));
            state_.children.push_back(std::move(child));
        }
        state_.accounts.push_back(std::move(account));
    }
}

void AccountStore::save()
{
    storeFile(settings_.dataFolder + "/state.json", storeStateText(state_));
}

// before holds a full copy of the state, taken by the caller ahead of its change and moved in
// here.
void AccountStore::saveOrUndo(StoreState before)
{
    try {
        save();
    } catch (...) {
        // state_ is restored before the rethrow, so memory again matches the last good save.
        state_ = std::move(before);
        throw;
    }
}

std::string AccountStore::newId(const char* prefix)
{
    // Post-increment: the id uses the current value, so nextId 7 gives "child-7" and leaves 8.
    return prefix + std::to_string(state_.nextId++);
}

std::string AccountStore::storePicture(const std::string& bytes)
{
    // The key comes from the MD5 of the bytes, so the same picture sent twice shares one file, and
    // an existing file is not written again.
    const std::string key = "pic-" + md5Hex(bytes);
    const std::string path = settings_.dataFolder + "/pictures/" + key + ".png";
    if (!std::filesystem::exists(path)) {
        storeFile(path, bytes);
    }
    return key;
}

Account* AccountStore::findAccount(int region, const std::string& name)
{
    // An empty name never matches, so an account without a phone or without a mail is not found
    // through the empty text.
    if (name.empty()) {
        return nullptr;
    }
    for (Account& account : state_.accounts) {
        // A name matches the phone or the mail of an account in the same region; the first match
        // wins.
        if (account.region == region && (account.phone == name || account.mail == name)) {
            return &account;
        }
    }
    return nullptr;
}

ChildProfile* AccountStore::findChild(const std::string& childId)
{
    for (ChildProfile& child : state_.children) {
        if (child.id == childId) {
            return &child;
        }
    }
    return nullptr;
}

std::vector<const ChildProfile*> AccountStore::childrenOf(const std::string& accountId) const
{
    std::vector<const ChildProfile*> list;
    for (const ChildProfile& child : state_.children) {
        if (child.parentId == accountId) {
            list.push_back(&child);
        }
    }
    return list;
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
        // A role of "1" gets the same code as an unknown name, so the answer does not tell the two
        // apart.
        if (account == nullptr || jsonGetString(body, "role") == "1") {  // no teacher accounts here
            return ServiceAnswer::failure(kCodeNoAccount, "no such account");
        }
        // The hash and id are copied out so the slow match can run after the lock is released.
        stored = account->password;
        accountId = account->id;
    }
    if (!isPasswordMatch(stored, password)) {  // slow on purpose: outside the lock
        return ServiceAnswer::failure(kCodeWrongPassword, "wrong password");
    }
    const std::lock_guard lock(mutex_);
    // Looked up again because the lock was released; a pointer kept from before could be
    // invalidated by another request's push_back, and an account now under another id is refused.
    const Account* account = findAccount(region, userName);
    if (account == nullptr || account->id != accountId) {
        return ServiceAnswer::failure(kCodeNoAccount, "no such account");
    }
    JsonBody data;
    data.addString("_id", account->id);
    data.addString("phone", account->phone);
    data.addString("mail", account->mail);
    ServiceAnswer answer = ServiceAnswer::success(data.toString());
    // This session carries no child id; selectChild opens another one with the child.
    answer.tokenId = sessions_.open(account->id, {}, region, clockNow());
    return answer;
}

ServiceAnswer AccountStore::listSelectChildren(int region, const JsonDocument& body)
{
    const std::lock_guard lock(mutex_);
    const Session* session = sessionOf(region, body, TokenKind::Any);
    if (session == nullptr)
        return expired();
    // The sent id must equal the session's account id.
    if (jsonGetString(body, "id") != session->accountId) {
        return ServiceAnswer::failure(kCodeNoAccount, "the id is not the signed-in account");
    }
    // The array is built by hand: two children give "[{...},{...}]" and none give "[]".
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
    const Session* session = sessionOf(region, body, TokenKind::Any);
    if (session == nullptr)
        return expired();
    const ChildProfile* child = findChild(jsonGetString(body, "childId"));
    if (child == nullptr || child->parentId != session->accountId) {
        return ServiceAnswer::failure(kCodeNoAccount, "no such child");
    }
    ServiceAnswer answer = ServiceAnswer::success(childJson(*child));
    // A new session tied to the child is opened; the token used for this request is not ended
    // here.
    answer.tokenId = sessions_.open(session->accountId, child->id, region, clockNow());
    return answer;
}

ServiceAnswer AccountStore::loginOut(int region, const JsonDocument& body)
{
    const std::lock_guard lock(mutex_);
    const std::string token = jsonGetString(body, "tokenId");
    // The session is looked up straight from tokenId, and then every session of the account ends,
    // not only this token's.
    const Session* session = sessions_.find(region, token, TokenKind::Any, clockNow());
    if (session == nullptr)
        return expired();
    // The id is copied because session points into sessions_, which endAllOf changes.
    const std::string accountId = session->accountId;
    sessions_.endAllOf(accountId);
    return ServiceAnswer::success({});
}

ServiceAnswer AccountStore::getIconBase(int region, const JsonDocument& body)
{
    const std::lock_guard lock(mutex_);
    if (sessionOf(region, body, TokenKind::Any) == nullptr)
        return expired();
    const std::string key = jsonGetString(body, "ico");
    std::optional<std::string> bytes;
    // The key may hold only lower-case letters, digits and '-', so it cannot reach outside
    // pictures/. An empty key, an unknown key and an unreadable file all answer "no such picture".
    if (key.empty() || key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos ||
        !(bytes = os::readWholeFile(settings_.dataFolder + "/pictures/" + key + ".png"))) {
        return ServiceAnswer::failure(kCodeNoAccount, "no such picture");
    }
    // Base64 needs no escapes inside a JSON string.
    return ServiceAnswer::success("\"" + os::base64Encode(*bytes) + "\"");
}

ServiceAnswer AccountStore::addChild(int region, const JsonDocument& body)
{
    const std::lock_guard lock(mutex_);
    const Session* session = sessionOf(region, body, TokenKind::Any);
    if (session == nullptr)
        return expired();
    if (jsonGetString(body, "id") != session->accountId) {
        return ServiceAnswer::failure(kCodeNoAccount, "the id is not the signed-in account");
    }
    const std::string realName = jsonGetString(body, "realName");
    if (realName.empty())
        return invalid("realName");
    // The picture is checked before anything changes, so a bad picture leaves the state as it was.
    const std::optional<std::string> picture = sentPicture(body);
    if (!picture)
        return badPicture();
    const Account* account = nullptr;
    // The account is found by id with a linear scan; the last match is kept.
    for (const Account& candidate : state_.accounts) {
        if (candidate.id == session->accountId)
            account = &candidate;
    }
    if (account == nullptr)
        return ServiceAnswer::failure(kCodeNoAccount, "no such account");
    // The first child needs no code; further ones need the code sent to the account's phone or mail.
    if (!childrenOf(account->id).empty()) {
        // Kind "8" is the code kind that requestCode issues only for the signed-in account's own
        // address; a code sent to either the phone or the mail passes.
        if (const int result = codes_.check(region, {account->phone, account->mail}, "8",
                                            jsonGetString(body, "code"), clockNow());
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
    child.ico = storePicture(picture->empty() ? demoPicturePng(state_.children.size(), child.sex) : *picture);
    // before is copied after newId, so a failed save keeps nextId advanced and the same id is not
    // given out again.
    StoreState before = state_;
    state_.children.push_back(child);
    saveOrUndo(std::move(before));
    return ServiceAnswer::success(childJson(child));
}

ServiceAnswer AccountStore::updateChild(int region, const JsonDocument& body)
{
    const std::lock_guard lock(mutex_);
    const Session* session = sessionOf(region, body, TokenKind::Any);
    if (session == nullptr)
        return expired();
    // The child is named by "childrenId" here, whereas selectChild reads "childId".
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
    // A new picture file written by storePicture stays on disk even when the save fails and the
    // state is restored.
    StoreState before = state_;
    child->realName = realName;
    child->sex = jsonGetString(body, "sex") == "0" ? "0" : "1";
    child->birthday = jsonGetString(body, "birthday");
    if (!picture->empty()) {
        child->ico = storePicture(*picture);
    }
    saveOrUndo(std::move(before));
    return ServiceAnswer::success(childJson(*child));
}

ServiceAnswer AccountStore::regist(int region, const JsonDocument& body)
{
    const std::string userName = jsonGetString(body, "userName");
    const std::string mail = jsonGetString(body, "mail");
    const std::string password = jsonGetString(body, "password");
    // A userName, which is kept as the phone, or a mail must be given.
    if (userName.empty() && mail.empty())
        return invalid("userName or mail");
    if (password.empty())
        return invalid("password");
    {
        const std::lock_guard lock(mutex_);
        // findAccount gives null for an empty name, so a mail-only registration checks only the
        // mail.
        if (findAccount(region, userName) != nullptr)
            return ServiceAnswer::failure(kCodePhoneUsed, "phone used");
        if (findAccount(region, mail) != nullptr)
            return ServiceAnswer::failure(kCodeMailUsed, "mail used");
        // The code is checked against the mail when one is given and otherwise against userName,
        // under kind "1", which requestCode issues only for addresses not yet registered.
        if (const int result = codes_.check(region, {mail.empty() ? userName : mail}, "1",
                                            jsonGetString(body, "code"), clockNow());
            result != kCodeOk) {
            return ServiceAnswer::failure(result, "verification failed");
        }
    }
    // The form sends the password as typed; what the login sends, and so what is kept, is its MD5.
    const PasswordHash hash = hashPassword(md5Hex(password), settings_.hashIterations);
    const std::lock_guard lock(mutex_);
    // Checked again after hashing, because another registration may have taken the name while the
    // lock was released.
    if (findAccount(region, userName) != nullptr || findAccount(region, mail) != nullptr) {
        return ServiceAnswer::failure(userName.empty() ? kCodeMailUsed : kCodePhoneUsed,
                                      "registered meanwhile");
    }
    StoreState before = state_;
    // userName is stored as the account's phone.
    state_.accounts.push_back({newId("account-"), region, userName, mail, hash});
    saveOrUndo(std::move(before));
    return ServiceAnswer::success({});
}

ServiceAnswer AccountStore::resetPasswd(int region, const JsonDocument& body)
{
    const std::string userName = jsonGetString(body, "userName");
    const std::string mail = jsonGetString(body, "mail");
    const std::string password = jsonGetString(body, "newPassword");
    // The mail is preferred over userName when both are sent.
    const std::string address = mail.empty() ? userName : mail;
    if (address.empty())
        return invalid("userName or mail");
    if (password.empty())
        return invalid("newPassword");
    {
        const std::lock_guard lock(mutex_);
        if (findAccount(region, address) == nullptr)
            return ServiceAnswer::failure(kCodeNoAccount, "no such account");
        if (const int result = codes_.check(region, {address}, "6", jsonGetString(body, "code"), clockNow());
            result != kCodeOk) {
            return ServiceAnswer::failure(result, "verification failed");
        }
    }
    const PasswordHash hash = hashPassword(md5Hex(password), settings_.hashIterations);
    const std::lock_guard lock(mutex_);
    Account* account = findAccount(region, address);
    if (account == nullptr)
        return ServiceAnswer::failure(kCodeNoAccount, "no such account");
    StoreState before = state_;
    account->password = hash;
    const std::string accountId = account->id;
    saveOrUndo(std::move(before));
    // Sessions end only after the new hash is saved; a failed save throws first, so the old tokens
    // keep working then.
    sessions_.endAllOf(accountId);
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
    // Kind "1" is refused for known addresses, kind "6" is refused for unknown ones, and kind "8"
    // needs a session whose account owns the address.
    if (smsType == "1" && account != nullptr) {
        return ServiceAnswer::failure(kCodeAlreadyRegistered, "already registered");
    }
    if (smsType == "6" && account == nullptr) {
        return ServiceAnswer::failure(kCodeNoAccount, "no such account");
    }
    if (smsType == "8") {
        const Session* session = sessionOf(region, body, TokenKind::Any);
        if (session == nullptr)
            return expired();
        if (account == nullptr || account->id != session->accountId) {
            return ServiceAnswer::failure(kCodeNoAccount, "not the signed-in account");
        }
    }
    // Unknown kinds are refused only after the lookups above, so an unknown kind without a session
    // still gets "invalid smsType".
    if (smsType != "1" && smsType != "6" && smsType != "8")
        return invalid("smsType");
    // codes_.request refusing the request is answered as too frequent, with the phone or mail
    // variant of the code.
    if (!codes_.request(region, address, smsType, clockNow())) {
        return ServiceAnswer::failure(isPhone ? kCodePhoneTooFrequent : kCodeMailTooFrequent, "too frequent");
    }
    return ServiceAnswer::success({});
}

void AccountStore::advanceClock(std::chrono::seconds by)
{
    const std::lock_guard lock(mutex_);
    clockAdvance_ += by;
}

std::optional<ChildProfile> AccountStore::childOfToken(int region, const std::string& token)
{
    const std::lock_guard lock(mutex_);
    const Session* session = sessions_.find(region, token, TokenKind::Child, clockNow());
    const ChildProfile* child = session == nullptr ? nullptr : findChild(session->childId);
    // A copy is returned so the caller can use it after the lock is released.
    return child == nullptr ? std::nullopt : std::optional<ChildProfile>(*child);
}

ServiceAnswer AccountStore::findReview(int region, const JsonDocument& body)
{
    const std::lock_guard lock(mutex_);
    const Session* session = sessionOf(region, body, TokenKind::Child);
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
    // Books and lessons up to the highest one are filled with all-zero reviews. A single review
    // for book 2, lesson 3 gives {"teach":[[],[e,e,r]]}, where e is an empty review and r the
    // stored one.
    const int lastBook = books.empty() ? 0 : books.rbegin()->first;
    std::string teach;
    for (int book = 1; book <= lastBook; ++book) {
        std::string reviews;
        const auto lessons = books.find(book);
        // When the book has no reviews, lastLesson is 0, so the inner loop never uses the end
        // iterator.
        const int lastLesson = lessons == books.end() ? 0 : lessons->second.rbegin()->first;
        for (int lesson = 1; lesson <= lastLesson; ++lesson) {
            const auto found = lessons->second.find(lesson);
            const LessonReview empty{book, lesson, 0, 0, 0};
            reviews += reviews.empty() ? "" : ",";
            reviews += reviewJson(found == lessons->second.end() ? empty : *found->second);
        }
        teach += teach.empty() ? "[" : ",[";
        teach += reviews;
        teach += "]";
    }
    return ServiceAnswer::success("{\"teach\":[" + teach + "]}");
}

ServiceAnswer AccountStore::saveReview(int region, const JsonDocument& body)
{
    const std::lock_guard lock(mutex_);
    const Session* session = sessionOf(region, body, TokenKind::Child);
    if (session == nullptr)
        return expired();
    if (jsonGetString(body, "childId") != session->childId)
        return invalid("childId");
    const std::optional<int> type = positiveNumber(jsonGetString(body, "type"));
    const std::optional<int> book = positiveNumber(jsonGetString(body, "book"));
    const std::optional<int> lesson = positiveNumber(jsonGetString(body, "lesson"));
    // Only types 1, 2 and 4 are taken; the marking below sets courseReview for 1, videoReview for
    // 2 and songReview for 4.
    if (!type || (*type != 1 && *type != 2 && *type != 4))
        return invalid("type");
    // Book and lesson are capped at 100, which bounds findReview's gap filling to 100 by 100
    // entries.
    if (!book || *book > 100)
        return invalid("book");
    if (!lesson || *lesson > 100)
        return invalid("lesson");
    StoreState before = state_;
    ChildProfile* child = findChild(session->childId);
    if (child == nullptr)
        return ServiceAnswer::failure(kCodeNoAccount, "no such child");
    auto found = std::find_if(child->reviews.begin(), child->reviews.end(), [&](const LessonReview& review) {
        return review.book == *book && review.lesson == *lesson;
    });
    // The first save for a lesson adds an all-zero review that the marking below then sets.
    if (found == child->reviews.end()) {
        child->reviews.push_back({*book, *lesson, 0, 0, 0});
        found = std::prev(child->reviews.end());
    }
    (*type == 1 ? found->courseReview : *type == 2 ? found->videoReview : found->songReview) = 1;
    saveOrUndo(std::move(before));
    return ServiceAnswer::success({});
}
