// The engine's side of the launcher status protocol: one JSON object a message, ending in
// "\n", members in ascending byte order, the message name a member set to true; replies are
// one JSON object read in one piece. Error texts go out in code page 936, byte for byte.
#pragma once

#include "upgrader/scoket_client_comm.h"

#include <json/value.h>

#include <cstdint>
#include <string>
#include <string_view>

// Error texts, held in UTF-8 and sent in code page 936.
namespace launcher_errors {
inline constexpr std::string_view kConnectFailed = "连接服务器失败";
inline constexpr std::string_view kSoftwareInfoFailed = "请求软件信息失败";
inline constexpr std::string_view kAnomalySendFailed = "提示异常（8）";
inline constexpr std::string_view kAnomalyRecvFailed = "提示异常（9）";
inline constexpr std::string_view kAnomalyReplyNotJson = "提示异常（9a）";
inline constexpr std::string_view kSuccessFirstSendFailed = "提示异常（19）";
inline constexpr std::string_view kSuccessSecondSendFailed = "提示异常（10）";
inline constexpr std::string_view kSuccessRecvFailed = "提示异常（11）";
inline constexpr std::string_view kSuccessReplyNotJson = "提示异常（11a）";
inline constexpr std::string_view kSuccessNotOpened = "提示异常（12）";
inline constexpr std::string_view kPackageDamaged =
    "由于网络原因，您下载的\n安装文件已损坏，请尝试\n重新下载";
inline constexpr std::string_view kDecryptFailed = "文件解析失败";
inline constexpr std::string_view kRemoveFailed = "删除文件失败";
inline constexpr std::string_view kUnzipFailed = "解压失败";
inline constexpr std::string_view kMoveFailed = "拷贝文件失败";
}  // namespace launcher_errors

// Messages

enum class VersionOffer { Update, Install };

Json::Value softwareInfoMessage();
Json::Value networkAnomaliesMessage();
Json::Value versionInfoMessage(const std::string& localVersion, const std::string& newVersion,
                               VersionOffer offer);
Json::Value downloadProgressMessage(const std::string& localVersion, double percent,
                                    const std::string& updateVersion);
Json::Value installProgressMessage(const std::string& localVersion, double percent,
                                   const std::string& targetVersion);
Json::Value updateSuccessMessage(const std::string& version);
Json::Value errorMessage(std::string_view utf8Text);  // "ErrorString" in code page 936
Json::Value exitMessage();

// Whether the launcher answers a download progress report: the percent as a single-precision
// fraction is below 1. Both sides use this test, so neither waits on the other near 100 %.
bool progressWantsReply(double percent);

// Replies

enum class ReplyStatus { Received, RecvFailed, NotJson };

struct LauncherReply {
    ReplyStatus status = ReplyStatus::RecvFailed;
    Json::Value value;  // an object when received

    bool has(const char* member) const;
};

// The longest reply read: one receive into a zeroed buffer of this size, minus its end mark.
inline constexpr std::size_t kReplyBufferSize = 4096;

class LauncherLink {
public:
    explicit LauncherLink(std::uint16_t port = kLauncherStatusPort);

    bool connect();
    // Sends one message; false when the link is broken.
    bool send(const Json::Value& message);
    // Blocks until the launcher answers; the text up to the first zero byte is parsed.
    LauncherReply readReply();
    // Sends Error with the text; its result is not examined.
    void reportError(std::string_view utf8Text);

    int state() const { return mSocket.state(); }

private:
    ScoketClientComm mSocket;
};
