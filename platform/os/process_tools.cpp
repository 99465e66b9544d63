/*
 * Thin forwarders from the update chain's process and path names to the os functions;
 * killProcessByName reports only whether the process list could be read.
 */
#include "platform/os/process_tools.h"

#include "platform/os/process.h"
#include "platform/os/program_path.h"

bool killProcessByName(std::string_view name)
{
    return os::endProcesses(name).has_value();
}

bool isProcessRunning(std::string_view name)
{
    return os::isProcessRunning(name);
}

std::string exePath()
{
    return os::programPath();
}

std::string exeFolder()
{
    return os::installFolder();
}
