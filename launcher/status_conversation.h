// The launcher's side of the status protocol on 127.0.0.1:6003: one conversation per engine
// connection, run on that connection's thread. It reads the engine's JSON lines, shows each
// stage through UpdateScreen, waits for the user's choice in UpdateFlags and answers with a
// compact JSON object. Ending processes and the launcher itself goes through hooks, so tests
// never end a real process.
#pragma once

#include "launcher/update_flags.h"
#include "launcher/update_screen.h"
#include "shell/scoket_comm.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Error texts of the launcher itself, held in UTF-8 (the engine's own texts arrive in code
// page 936 and are decoded where they are read).
namespace launcher_texts {
inline constexpr std::string_view kSoftwareInfoNotSent = "发生异常（1）";
inline constexpr std::string_view kVersionInfoNotSent = "发生异常（3）";
inline constexpr std::string_view kUpdateSuccessNotSent = "发生异常（5）";
inline constexpr std::string_view kOfflineOpenNotSent = "发生异常（6）";
inline constexpr std::string_view kOpenDuringDownloadNotSent = "打开教学平台失败";
inline constexpr std::string_view kPauseNotSent = "下载暂停失败";
inline constexpr std::string_view kInstallFailed = "安装失败。";
inline constexpr std::string_view kSiblingsNotEnded = "关闭进程失败，请重启电脑";
}  // namespace launcher_texts

struct ConversationHooks {
    // Ends every process of an executable name; false when the process list cannot be read.
    std::function<bool(std::string_view)> endProcessByName;
    // Ends the launcher with the exit code (the normal end of a conversation that asks for it).
    std::function<void(int)> exitProcess;
    std::chrono::milliseconds receivePause{200};
    std::chrono::milliseconds afterSuccess{500};

    // The real process tools and an immediate process exit.
    static ConversationHooks system();
};

// One member of a reply: a boolean, an integer or a string.
struct ReplyMember {
    const char* name;
    std::variant<bool, int, std::string> value;
};

// The reply as sent: members in the given order, compact, no line end.
std::string replyText(const std::vector<ReplyMember>& members);

// The percentage label's text: two decimals and a percent sign (42.5 gives "42.50%").
std::string percentText(double percent);

class StatusConversation {
public:
    static constexpr std::size_t kReceiveBufferSize = 4096;

    StatusConversation(ScoketComm& server, UpdateScreen& screen, UpdateFlags& flags, std::string softwareName,
                       ConversationHooks hooks);

    // Runs one engine connection until the engine stops the conversation, the connection
    // fails or stop() is called. Ends the launcher when the conversation asks for it.
    void onEngineConnection(SocketHandle connection);

    // Makes every running and later conversation return at its next receive or at once from a
    // wait for a choice, without ending the launcher and without touching the screen again (the
    // screen is going away).
    void stop()
    {
        m_stopping = true;
        m_flags.wake();
    }

    // Shows the error panel with the text; waits for the acknowledgement unless it came
    // already. False when the wait was given up by stop().
    bool showError(std::string_view utf8Text);

    const std::string& upgraderExe() const { return m_upgraderExe; }

private:
    enum class Step { Continue, Stop, NextReceive };

    Step dispatch(SocketHandle connection, std::string_view line);
    Step onSoftwareInfo(SocketHandle connection);
    Step onNetworkFailure(SocketHandle connection);
    Step onVersionInfo(SocketHandle connection, std::string_view line);
    void onUpdateProgress(SocketHandle connection, std::string_view line);
    void showInstalling();
    Step onUpdateSuccess(SocketHandle connection, std::string_view line);

    bool sendReply(SocketHandle connection, const std::vector<ReplyMember>& members);
    // Sleeps until one of the flags is set; false when stop() came first.
    bool waitFor(std::initializer_list<const UpdateFlag*> choices) const;
    void endEngine();
    void rememberVersions(std::string localVersion, std::string newVersion, UpdatePanel panel);

    ScoketComm& m_server;
    UpdateScreen& m_screen;
    UpdateFlags& m_flags;
    const std::string m_upgraderExe = "KV_Upgrader.exe";
    const std::string m_softwareName;
    ConversationHooks m_hooks;

    std::mutex m_versionsMutex;  // two engines' conversations may overlap at a hand-over
    std::string m_localVersion;
    std::string m_newVersion;
    std::atomic<int> m_updateTag{0};
    std::atomic<bool> m_stopping{false};
};
