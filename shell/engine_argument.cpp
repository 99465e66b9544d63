/*
 * Builds the engine argument and cuts a launcher name off a text; for "C:/KV/KV_Launcher.exe" the
 * cut gives "C:/KV/".
 */
#include "shell/engine_argument.h"

std::wstring buildEngineArgument(std::wstring_view folder)
{
    return L"KV_Keyplay*" + std::wstring(folder);
}

std::wstring cutLauncherName(std::wstring_view text)
{
    const auto at = text.rfind(L"KV_Launcher");
    return std::wstring(at == std::wstring_view::npos ? text : text.substr(0, at));
}
