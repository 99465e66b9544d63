// Processes by executable name: list, find, end and start them. The name of a process is the
// file name of its program (/proc/PID/exe, or argv[0] when that cannot be read), compared
// ASCII case-insensitively, so "KV_BROWSER.EXE" finds KV_Browser.exe. Nothing here uses a shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace os {

struct ProcessInfo {
    pid_t pid = 0;
    std::string name;  // program file name without folder, e.g. "KV_Browser.exe"
    uid_t user = 0;    // the user the process runs as
};

// Processes list

// Every process whose name and user can be read; nullopt when /proc cannot be listed.
std::optional<std::vector<ProcessInfo>> listProcesses();

// ASCII case-insensitive equality, as program names are compared.
bool isSameProgramName(std::string_view left, std::string_view right);

// True when a process of that name runs (any user).
bool isProcessRunning(std::string_view name);

// Ends (SIGKILL) every process of that name that belongs to the calling user, never the
// calling process itself. Returns the number of processes signalled, or nullopt when the
// process list cannot be read.
std::optional<int> endProcesses(std::string_view name);

// Starting

// Starts a program detached from the caller (own session, nobody waits for it), with the
// arguments as given (no shell parses them) and the working folder set when not empty.
// A program name without "/" is looked up in PATH. Returns the new process id, or nullopt
// when the program could not be started (not found, not executable, bad folder).
std::optional<pid_t> startDetached(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& workingFolder);

// Opens an address with the desktop's opener (xdg-open), the address as one argument.
// False (and logged, without the address's query, which may carry a token) when there is
// no opener.
bool openUrl(const std::string& url);

struct FinishedProgram {
    int exitCode = -1;   // -1 when ended by a signal
    std::string output;  // what it wrote to standard output
};

// Runs a program (looked up as startDetached does) to its end and collects its standard
// output; nullopt when it cannot be started.
std::optional<FinishedProgram> runAndRead(const std::string& program,
                                          const std::vector<std::string>& arguments);

// Full path of a program found in PATH; nullopt when it is not there.
std::optional<std::string> findInPath(std::string_view program);

}  // namespace os
