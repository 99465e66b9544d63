// KV_Launcher: ends a running update engine, shows the update screen, listens for the
// engine's status on 127.0.0.1:6003 and starts KV_Upgrader. Its own command line is not used.
#include "launcher/app_delegate.h"
#include "launcher/date.h"
#include "platform/os/process_tools.h"
#include "platform/os/text_encoding.h"
#include "shell/engine_argument.h"

#include <chrono>
#include <thread>

int main()
{
    const std::string argument = os::wideToUtf8(buildEngineArgument(os::utf8ToWide(exeFolder())));
    if (argument.empty()) {
        return 0;
    }
    Date::getInstance()->setValue(argument);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    AppDelegate app;
    return app.run();
}
