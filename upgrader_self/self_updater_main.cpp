// KV_UpgraderSelf.exe: the install-only engine. KV_Upgrader starts it; like KV_Upgrader it
// rebuilds the engine argument from its own folder.
#include "platform/os/process_tools.h"
#include "platform/os/text_encoding.h"
#include "shell/engine_argument.h"
#include "upgrader_self/self_update_engine.h"

int main()
{
    const std::string folder = exeFolder();
    UpdateEngineOptions options;
    options.engineFolder = folder;
    const std::string argument = os::wideToUtf8(cutLauncherName(buildEngineArgument(os::utf8ToWide(folder))));
    return runSelfUpdateEngine(argument, std::move(options));
}
