// The account pages' process-wide sign-in state (platform type, account, region and language
// keys, token, children, chosen child, signed-in flag, host callback, click-sound player),
// the sign-in server's address builder and the common form of every sign-in request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/stage/http_request.h"
#include "shell/child_record.h"
#include "shell/json_helpers.h"

class BaseImplement;

// Plays a sound file once, without loop, at full volume, through the engine's audio engine.
class PlatformPlayEffect {
public:
    virtual ~PlatformPlayEffect() = default;
    virtual void play(const std::string& path);
};

class KVPLoginManager {
public:
    // The process-wide store with its click-sound player, made on first use and kept until
    // the process ends. Main thread.
    static KVPLoginManager* getInstance();

    // Pages use getInstance; a separate object is for tests.
    KVPLoginManager();
    KVPLoginManager(const KVPLoginManager&) = delete;
    KVPLoginManager& operator=(const KVPLoginManager&) = delete;

    // Platform
    // Set once at start-up; sent as "platformType" in every sign-in request.
    std::string getPlatformType() const { return platformType_; }
    void setPlatformType(std::string type) { platformType_ = std::move(type); }
    // "Chinese" or "English".
    std::string getLanguage() const { return language_; }
    void setLanguage(std::string language) { language_ = std::move(language); }
    // "ServerChinese", "ServerAus" or "ServerMy"; passportUrl reads it.
    std::string getServer() const { return server_; }
    void setServer(std::string server) { server_ = std::move(server); }
    // True shows the sign-in page's drop-down panel when the page is built.
    bool isListShown() const { return listShown_; }
    void setListShown(bool shown) { listShown_ = shown; }

    // Account
    std::string getPhone() const { return phone_; }
    void setPhone(std::string phone) { phone_ = std::move(phone); }
    std::string getMail() const { return mail_; }
    void setMail(std::string mail) { mail_ = std::move(mail); }
    // Sent as "id".
    std::string getUserId() const { return userId_; }
    void setUserId(std::string id) { userId_ = std::move(id); }
    // Sent as "tokenId"; the sign-in answer sets it, the child-choice answer replaces it.
    std::string getToken() const { return token_; }
    void setToken(std::string token) { token_ = std::move(token); }
    // 1 phone account, 2 e-mail account, 0 unknown.
    std::int32_t getAccountType() const { return accountType_; }
    void setAccountType(std::int32_t type) { accountType_ = type; }
    // False when the message box closes: the sign-in page is shown again.
    bool isSignedIn() const { return signedIn_; }
    void setSignedIn(bool signedIn) { signedIn_ = signedIn; }

    // Children
    // The account's children in the order of the server's answer.
    std::vector<ChildRecord> getChildren() const { return children_; }
    void setChildren(std::vector<ChildRecord> children) { children_ = std::move(children); }
    // Index in getChildren of the chosen child card.
    std::int32_t getChildIndex() const { return childIndex_; }
    void setChildIndex(std::int32_t index) { childIndex_ = index; }
    // Sent as "childrenId" by the edit-child request.
    std::string getChildId() const { return childId_; }
    void setChildId(std::string id) { childId_ = std::move(id); }

    // Pictures
    // Base64 picture chosen for a child form, sent as "ico"; a later call replaces it.
    std::string getHeadImageData() const { return headImageData_; }
    void setHeadImageData(std::string data) { headImageData_ = std::move(data); }
    // Base64 picture of the current child, from the picture answer.
    std::string getChildHead() const { return childHead_; }
    void setChildHead(std::string head) { childHead_ = std::move(head); }
    // Path of the last cropped picture file.
    std::string getHeadImagePath() const { return headImagePath_; }
    void setHeadImagePath(std::string path) { headImagePath_ = std::move(path); }

    // Services
    // The host callback object, set once at start-up; not owned; null until then.
    BaseImplement* getImplement() const { return implement_; }
    void setImplement(BaseImplement* implement) { implement_ = implement; }
    // The click-sound player; the store's own until another is set. Not owned; never null
    // unless set so.
    PlatformPlayEffect* getPlayEffect() const { return playEffect_; }
    void setPlayEffect(PlatformPlayEffect* player) { playEffect_ = player; }

private:
    std::string platformType_;
    std::string phone_;
    std::string mail_;
    std::string language_;
    std::string server_;
    bool listShown_ = false;
    std::string userId_;
    std::string token_;
    std::string headImageData_;
    std::string childHead_;
    std::string headImagePath_;
    std::vector<ChildRecord> children_;
    std::int32_t childIndex_ = 0;
    std::string childId_;
    std::int32_t accountType_ = 0;
    bool signedIn_ = false;
    BaseImplement* implement_ = nullptr;
    std::unique_ptr<PlatformPlayEffect> ownPlayEffect_;
    PlatformPlayEffect* playEffect_ = nullptr;
};

// The sign-in server's base of the region that KVPLoginManager::getServer names, followed by
// path; "" for any other region key.
std::string passportUrl(const std::string& path);

// Seconds the shared HTTP client allows for connecting and for a whole exchange after a
// sign-in request (register and sign in); they then hold for every later request.
inline constexpr int kSignInTimeoutSeconds = 300;

enum class PassportTimeouts { Keep, SignIn };

// The common form of every sign-in request: a POST of body to passportUrl(path) with the
// JSON content type and tag, answered on the main thread unless target (the page; may be
// null) has been deleted. With an unknown region key the address is empty and the callback
// gets the failure. SignIn then sets the shared client's time-outs to kSignInTimeoutSeconds.
// Only the address is logged, never the body.
void sendPassportRequest(const std::string& path, const JsonBody& body, stage::Ref* target,
                         const stage::HttpResponseCallback& callback, const std::string& tag,
                         PassportTimeouts timeouts = PassportTimeouts::Keep);
