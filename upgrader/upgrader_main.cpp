// KV_Upgrader.exe: the update engine. The launcher starts it; it rebuilds the engine argument
// from its own folder, ignoring its command line.
#include "platform/os/process_tools.h"
#include "platform/os/text_encoding.h"
#include "shell/engine_argument.h"
#include "upgrader/update_engine.h"

int main()
{
    const std::string folder = exeFolder();
    UpdateEngineOptions options;
    options.engineFolder = folder;
    const std::string argument = os::wideToUtf8(cutLauncherName(buildEngineArgument(os::utf8ToWide(folder))));
    return runUpdateEngine(argument, std::move(options));
}
