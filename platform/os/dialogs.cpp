/*
 * Message boxes and the open-file dialog through the zenity program. A message box is logged
 * first, then shown by a detached zenity only when DISPLAY is set and zenity is in PATH. The file
 * dialog first asks a hook kept in a process-wide, mutex-guarded slot; without one it runs zenity
 * and waits for its output.
 */
#include "platform/os/dialogs.h"

#include "platform/os/log.h"
#include "platform/os/process.h"

#include <cstdlib>
#include <mutex>

namespace os {

namespace {

struct DialogHook {
    std::mutex mutex;
    FileDialogHook hook;
};

DialogHook& dialogHook()
{
    static DialogHook hook;
    return hook;
}

bool hasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

const char* zenityKind(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Warning:
        return "--warning";
    case MessageIcon::Error:
        return "--error";
    case MessageIcon::Information:
        break;
    }
    return "--info";
}

}  // namespace

void showMessageBox(std::string_view text, std::string_view title, MessageIcon icon)
{
    logLine("message box [" + std::string(title) + "] " + std::string(text));
    if (hasDisplay() && findInPath("zenity")) {
        startDetached(
            "zenity",
            {zenityKind(icon), "--title=" + std::string(title), "--text=" + std::string(text), "--no-markup"},
            "");
    }
}

void setFileDialogHook(FileDialogHook hook)
{
    DialogHook& state = dialogHook();
    const std::lock_guard lock(state.mutex);
    state.hook = std::move(hook);
}

std::optional<std::string> openFileDialog(std::string_view title, const std::vector<std::string>& patterns)
{
    FileDialogHook hook;
    {
        DialogHook& state = dialogHook();
        const std::lock_guard lock(state.mutex);
        // The hook is copied under the lock and called after it is released, so a hook may call
        // setFileDialogHook without blocking on the lock.
        hook = state.hook;
    }
    if (hook) {
        return hook(title, patterns);
    }
    if (!hasDisplay() || !findInPath("zenity")) {
        logLine("openFileDialog: no dialog can be shown for \"" + std::string(title) + "\"");
        return std::nullopt;
    }
    std::vector<std::string> arguments{"--file-selection", "--title=" + std::string(title)};
    if (!patterns.empty()) {
        // Patterns are joined with spaces into one filter: {"*.png", "*.jpg"} gives
        // "--file-filter=*.png *.jpg", and pop_back drops the last space.
        std::string filter = "--file-filter=";
        for (const std::string& pattern : patterns) {
            filter += pattern + " ";
        }
        filter.pop_back();
        arguments.push_back(filter);
    }
    const auto finished = runAndRead("zenity", arguments);
    // A non-zero exit, as on cancel, reads as no choice.
    if (!finished || finished->exitCode != 0) {
        return std::nullopt;
    }
    std::string chosen = finished->output;
    // zenity ends the path with a newline; only trailing newlines are stripped.
    while (!chosen.empty() && chosen.back() == '\n') {
        chosen.pop_back();
    }
    return chosen.empty() ? std::nullopt : std::optional(chosen);
}

}  // namespace os
