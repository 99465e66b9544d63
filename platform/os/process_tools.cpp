#include "upgrader/process_tools.h"

#include "platform/os/process.h"

bool killProcessByName(std::string_view name)
{
    return os::endProcesses(name).has_value();
}

bool isProcessRunning(std::string_view name)
{
    return os::isProcessRunning(name);
}
