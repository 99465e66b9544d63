/*
 * Runs the launcher's half of the status protocol on one engine connection. onEngineConnection
 * receives text into a buffer, splits it into lines and hands each line to dispatch. dispatch
 * picks a handler by the first recognised key. Handlers update UpdateScreen, may block in waitFor
 * until the user sets a flag in UpdateFlags, and reply with a compact JSON object. The Step result
 * tells the loop to go on to the next line, drop the rest of this receive, or stop. m_stopping,
 * set by stop(), cuts every loop and wait short. Only a conversation that was not stopped may end
 * the process.
 */
#include "launcher/status_conversation.h"

#include "platform/os/process_tools.h"
#include "platform/os/text_encoding.h"
#include "platform/stage/log.h"
#include "shell/json_helpers.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Unparsed text or a non-object gives false, so a broken line matches no key and dispatch returns
// Continue.
bool hasMember(const JsonDocument& message, const char* key)
{
    return message.isParsed() && message.document.IsObject() && message.document.HasMember(key);
}

// Only the literal true counts, not a text or a number.
bool isTrue(const JsonDocument& message, const char* key)
{
    if (!hasMember(message, key)) {
        return false;
    }
    const rapidjson::Value& value = message.document[key];
    return value.IsBool() && value.GetBool();
}

std::string_view firstLine(std::string_view text)
{
    const std::size_t end = text.find('\n');
    // The line keeps its newline so that remove_prefix consumes it. Text without a newline is one
    // line to its end.
    return end == std::string_view::npos ? text : text.substr(0, end + 1);
}

}  // namespace

ConversationHooks ConversationHooks::system()
{
    ConversationHooks hooks;
    hooks.endProcessByName = [](std::string_view name) { return killProcessByName(name); };
    hooks.exitProcess = [](int code) {
        // Called from a connection thread while the frame loop runs: no static destructors.
        std::fflush(nullptr);
        // _Exit does not flush stdio buffers, hence the fflush(nullptr) of all streams just before
        // it.
        std::_Exit(code);
    };
    return hooks;
}

std::string replyText(const std::vector<ReplyMember>& members)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const ReplyMember& member : members) {
        writer.Key(member.name);
        // Each alternative is written as its JSON type: {"UpdateTag", 3} writes "UpdateTag":3 and
        // {"Exit", true} writes "Exit":true.
        if (const bool* flag = std::get_if<bool>(&member.value)) {
            writer.Bool(*flag);
        } else if (const int* number = std::get_if<int>(&member.value)) {
            writer.Int(*number);
        } else {
            const std::string& text = std::get<std::string>(member.value);
            writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        }
    }
    writer.EndObject();
    // The size is taken from the buffer, so the text ends exactly at the closing brace.
    return {buffer.GetString(), buffer.GetSize()};
}

std::string percentText(double percent)
{
    // The first call, with no buffer, only measures: for 42.5 it returns 6, the length of
    // "42.50%".
    const int length = std::snprintf(nullptr, 0, "%0.2f%%", percent);
    // A negative length means snprintf failed; the fixed fallback keeps the label readable.
    if (length <= 0) {
        return "0.00%";
    }
    // One extra byte for the terminator snprintf writes; the resize below trims it off.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%0.2f%%", percent);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

StatusConversation::StatusConversation(ScoketComm& server, UpdateScreen& screen, UpdateFlags& flags,
                                       std::string softwareName, ConversationHooks hooks)
    : m_server(server)
    , m_screen(screen)
    , m_flags(flags)
    , m_softwareName(std::move(softwareName))
    , m_hooks(std::move(hooks))
{
}

void StatusConversation::onEngineConnection(SocketHandle connection)
{
    std::array<char, kReceiveBufferSize> buffer{};
    bool keepGoing = true;
    // m_stopping is tested on each pass, so stop() ends the loop after the current receive at the
    // latest.
    while (keepGoing && !m_stopping) {
        // The pause comes before every receive, including the first one.
        std::this_thread::sleep_for(m_hooks.receivePause);
        // Cleared each time so that strnlen below finds the end of this receive's bytes only.
        buffer.fill('\0');
        if (!m_server.recv(connection, buffer.data(), buffer.size())) {
            // The server has shut this connection down: nothing more can arrive on it.
            m_server.setState(kScoketOk);
            return;
        }
        // strnlen stops at the first zero byte, or at 4096 bytes when the receive filled the whole
        // buffer.
        std::string_view text(buffer.data(), strnlen(buffer.data(), buffer.size()));
        stage::log("%.*s", static_cast<int>(text.size()), text.data());
        // Lines are handled in order; a Stop or NextReceive result drops whatever follows in this
        // receive.
        while (!text.empty() && !m_stopping) {
            const std::string_view line = firstLine(text);
            const Step step = dispatch(connection, line);
            if (step == Step::Stop) {
                keepGoing = false;
            }
            if (step != Step::Continue) {
                break;
            }
            // Only a Continue result moves the view past the handled line.
            text.remove_prefix(line.size());
        }
    }
    // Handlers that set m_exitAfterConnection end the launcher with 0 here, once the loop is over.
    // Install_Success stops without setting it, so the launcher stays.
    if (!m_stopping && m_flags.m_exitAfterConnection) {
        m_hooks.exitProcess(0);
    }
}

StatusConversation::Step StatusConversation::dispatch(SocketHandle connection, std::string_view line)
{
    const JsonDocument message = parseJson(line);
    // Keys are tested in this fixed order, so a line with several keys goes to the first match:
    // one with both Exit and Error is handled as Exit.
    if (hasMember(message, "Software_Info")) {
        return onSoftwareInfo(connection);
    }
    if (hasMember(message, "Network_Anomalies")) {
        return onNetworkFailure(connection);
    }
    if (hasMember(message, "Exit")) {
        m_flags.m_exitAfterConnection = true;
        return Step::Stop;
    }
    if (hasMember(message, "Version_Info")) {
        return onVersionInfo(connection, line);
    }
    if (hasMember(message, "Update_Progress")) {
        onUpdateProgress(connection, line);
        return Step::Continue;
    }
    if (hasMember(message, "Installing")) {
        showInstalling();
        return Step::Continue;
    }
    if (hasMember(message, "Install_Success")) {
        return Step::Stop;
    }
    if (hasMember(message, "Install_Failed")) {
        showError(launcher_texts::kInstallFailed);
        m_flags.m_exitAfterConnection = true;
        return Step::Stop;
    }
    if (hasMember(message, "Update_Success")) {
        return onUpdateSuccess(connection, line);
    }
    // ErrorString arrives in code page 936. showError blocks until the user acknowledges or stop()
    // comes. NextReceive then drops the rest of this receive but keeps the connection.
    if (hasMember(message, "Error")) {
        showError(os::cp936ToUtf8(jsonGetString(message, "ErrorString")));
        return Step::NextReceive;
    }
    // Show_Notice and unknown keys both continue with the next line.
    if (hasMember(message, "Show_Notice")) {
        m_screen.showTip();
    }
    return Step::Continue;
}

StatusConversation::Step StatusConversation::onSoftwareInfo(SocketHandle connection)
{
    // fetch_add returns the old value: the first Software_Info on this object gets tag 0, the next
    // one 1, across connections.
    const int tag = m_updateTag.fetch_add(1);
    if (sendReply(connection, {{"SoftwareName", m_softwareName}, {"UpdateTag", tag}})) {
        return Step::Continue;
    }
    // When the reply fails, the update engine is ended by name before the error shows.
    endEngine();
    showError(launcher_texts::kSoftwareInfoNotSent);
    m_flags.m_exitAfterConnection = true;
    return Step::Stop;
}

StatusConversation::Step StatusConversation::onNetworkFailure(SocketHandle connection)
{
    m_screen.switchToPanel(UpdatePanel::Offline);
    // Blocks this connection's thread until the user chooses exit or open. After stop(), it
    // returns false and no reply is sent.
    if (!waitFor({&m_flags.m_exitChosen, &m_flags.m_openChosen})) {
        return Step::Stop;
    }
    // Exit wins when both flags are set.
    if (m_flags.m_exitChosen) {
        // A failed exit reply only ends the engine; no error panel is shown.
        if (!sendReply(connection, {{"Exit", true}})) {
            endEngine();
        }
    } else if (!sendReply(connection, {{"OpenSoftware", true}})) {
        endEngine();
        showError(launcher_texts::kOfflineOpenNotSent);
    }
    m_flags.m_exitAfterConnection = true;
    return Step::Stop;
}

StatusConversation::Step StatusConversation::onVersionInfo(SocketHandle connection, std::string_view line)
{
    m_screen.switchToPanel(UpdatePanel::Main);
    stage::log("%.*s", static_cast<int>(line.size()), line.data());
    const JsonDocument message = parseJson(line);
    // Only the literal true makes an update available; a missing or non-bool UpdateState offers
    // none.
    m_flags.m_updateAvailable = isTrue(message, "UpdateState");
    m_screen.showOffer(m_flags.m_updateAvailable);
    rememberVersions(jsonGetString(message, "LocalVersion"), jsonGetString(message, "NewVersion"),
                     UpdatePanel::Main);

    if (!waitFor({&m_flags.m_installChosen, &m_flags.m_updateChosen})) {
        return Step::Stop;
    }
    bool sent = false;
    // exchange reads and clears the install choice in one step, so one click answers one
    // Version_Info. Install wins over update.
    if (m_flags.m_installChosen.exchange(false)) {
        sent = sendReply(connection, {{"IsInstall", true}});
    } else {
        // Cleared by hand so that the update click likewise answers only this message.
        m_flags.m_updateChosen = false;
        sent = sendReply(connection, {{"IsUpdate", true}});
    }
    if (!sent) {
        endEngine();
        showError(launcher_texts::kVersionInfoNotSent);
        m_flags.m_exitAfterConnection = true;
        return Step::Stop;
    }
    m_screen.switchToPanel(UpdatePanel::Updating);
    m_screen.setPercentage("0%");
    // Locked because another conversation's rememberVersions may be writing the same strings.
    const std::lock_guard lock(m_versionsMutex);
    m_screen.showVersions(UpdatePanel::Updating, m_localVersion, m_newVersion);
    return Step::Continue;
}

void StatusConversation::onUpdateProgress(SocketHandle connection, std::string_view line)
{
    m_screen.switchToPanel(UpdatePanel::Updating);
    const JsonDocument message = parseJson(line);
    const double percent = jsonGetDouble(message, "UpdateProgress");
    m_screen.setPercentage(percentText(percent));
    rememberVersions(jsonGetString(message, "LocalVersion"), jsonGetString(message, "UpdateVersion"),
                     UpdatePanel::Updating);

    // The engine waits for an answer under exactly this test, in single precision.
    const bool engineWaits = static_cast<float>(percent / 100.0) < 1.0F;
    // For example, 99.99 becomes 0.9999F, below 1, so a reply goes out. 99.999999999 rounds to
    // 1.0F and gets none. A reply also needs UpdateState to be the literal true.
    if (!engineWaits || !isTrue(message, "UpdateState")) {
        return;
    }
    // The open request is taken once through exchange. Otherwise the reply carries the current
    // pause state, true or false.
    if (m_flags.m_openMainProgram.exchange(false)) {
        if (!sendReply(connection, {{"OpenSoftware", true}})) {
            showError(launcher_texts::kOpenDuringDownloadNotSent);
        }
    } else if (!sendReply(connection, {{"DownloadPause", m_flags.m_downloadPaused.load()}})) {
        showError(launcher_texts::kPauseNotSent);
    }
}

void StatusConversation::showInstalling()
{
    m_screen.switchToPanel(UpdatePanel::Updating);
    m_screen.showInstallingText();
}

StatusConversation::Step StatusConversation::onUpdateSuccess(SocketHandle connection, std::string_view line)
{
    m_screen.switchToPanel(UpdatePanel::End);
    const JsonDocument message = parseJson(line);
    rememberVersions(jsonGetString(message, "LocalVersion"), jsonGetString(message, "NewVersion"),
                     UpdatePanel::End);
    // Only the exit choice ends this wait; the reply that follows asks the engine to open the main
    // program.
    if (!waitFor({&m_flags.m_exitChosen})) {
        return Step::Stop;
    }
    if (sendReply(connection, {{"OpenSoftware", true}})) {
        // Sleeps afterSuccess, 500 ms by default, before the exit at the end of
        // onEngineConnection.
        std::this_thread::sleep_for(m_hooks.afterSuccess);
    } else {
        endEngine();
        showError(launcher_texts::kUpdateSuccessNotSent);
    }
    m_flags.m_exitAfterConnection = true;
    return Step::Stop;
}

bool StatusConversation::showError(std::string_view utf8Text)
{
    m_screen.switchToPanel(UpdatePanel::Error);
    m_screen.setErrorText(std::string(utf8Text));
    // Returns at once when the acknowledgement flag is already set.
    return waitFor({&m_flags.m_errorAcknowledged});
}

bool StatusConversation::sendReply(SocketHandle connection, const std::vector<ReplyMember>& members)
{
    const std::string text = replyText(members);
    // Sent as it is, with no newline after the object.
    return m_server.send(connection, text.data(), text.size());
}

bool StatusConversation::waitFor(std::initializer_list<const UpdateFlag*> choices) const
{
    for (;;) {
        // The change counter is read before the flags are tested, so a change made between the
        // test and waitForChange(seen) differs from seen.
        const std::uint32_t seen = m_flags.changes;
        for (const UpdateFlag* choice : choices) {
            if (*choice) {
                return true;
            }
        }
        // The flags are tested before m_stopping, so a choice already made still wins over stop().
        if (m_stopping) {
            return false;
        }
        m_flags.waitForChange(seen);
    }
}

void StatusConversation::endEngine()
{
    // Ends every process with this name, not only the one on this connection.
    m_hooks.endProcessByName(m_upgraderExe);
}

void StatusConversation::rememberVersions(std::string localVersion, std::string newVersion, UpdatePanel panel)
{
    // The lock also covers the screen update, so the pair on screen is never a mix of two engines'
    // versions.
    const std::lock_guard lock(m_versionsMutex);
    m_localVersion = std::move(localVersion);
    m_newVersion = std::move(newVersion);
    m_screen.showVersions(panel, m_localVersion, m_newVersion);
}
