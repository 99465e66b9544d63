// Message boxes and the open-file dialog. A message box is always logged and, where a
// display and zenity exist, also shown in a window of its own without waiting for it, so no
// thread ever blocks on one. The open-file dialog asks zenity; tests answer through a hook.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

enum class MessageIcon { Information, Warning, Error };

// Logs "message box [title] text" and shows it when it can; returns at once.
void showMessageBox(std::string_view text, std::string_view title, MessageIcon icon);

// The chosen file's full path; nullopt when cancelled or when no dialog can be shown.
// patterns are shell patterns such as "*.png".
std::optional<std::string> openFileDialog(std::string_view title, const std::vector<std::string>& patterns);

// Answers openFileDialog instead of a dialog while set (tests); an empty hook removes it.
using FileDialogHook = std::function<std::optional<std::string>(std::string_view title,
                                                                const std::vector<std::string>& patterns)>;
void setFileDialogHook(FileDialogHook hook);

}  // namespace os
