/*
 * Process tools over Linux interfaces: listing processes from /proc, finding programs in PATH,
 * starting a program detached through a double fork, running one and collecting its standard
 * output through posix_spawn, and opening a URL with xdg-open. Pipes carry the started program's
 * pid and exec errors back to the caller. Every pipe is opened close-on-exec so that no end leaks
 * into a started program.
 */
#include "platform/os/process.h"

#include "platform/os/log.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/close_range.h>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace os {

namespace {

std::string baseName(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The program file of a process; argv[0] when /proc/PID/exe cannot be read (another user's
// process, a kernel thread). Zombies have neither, so they have no name.
std::string processName(const std::string& folder)
{
    std::array<char, 4096> target{};
    // readlink adds no terminator; one byte is kept spare and the returned length bounds the view.
    const ssize_t length = ::readlink((folder + "/exe").c_str(), target.data(), target.size() - 1);
    if (length > 0) {
        std::string_view path(target.data(), static_cast<size_t>(length));
        constexpr std::string_view deleted = " (deleted)";
        // The kernel adds " (deleted)" to the link of a program whose file was removed; cutting it
        // keeps the name comparable.
        if (path.ends_with(deleted)) {
            path.remove_suffix(deleted.size());
        }
        return baseName(path);
    }
    std::ifstream commandLine(folder + "/cmdline", std::ios::binary);
    std::string first;
    // The command line's arguments are separated by NUL bytes, and the first is argv[0]. When
    // neither source can be read, the name is empty.
    std::getline(commandLine, first, '\0');
    return baseName(first);
}

std::optional<pid_t> pidOfEntry(const char* entryName)
{
    char* end = nullptr;
    const long value = std::strtol(entryName, &end, 10);
    // Only names made wholly of digits and above zero are pids; "self" and the like fail here.
    if (end == entryName || *end != '\0' || value <= 0) {
        return std::nullopt;
    }
    return static_cast<pid_t>(value);
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        std::array<int, 2> ends{};
        // O_CLOEXEC keeps both ends out of any program exec'd later. A failed pipe2 leaves both at
        // -1, which isOpen reports.
        if (::pipe2(ends.data(), O_CLOEXEC) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool isOpen() const { return read >= 0; }
    void closeRead()
    {
        if (read >= 0) {
            ::close(read);
            read = -1;
        }
    }
    void closeWrite()
    {
        if (write >= 0) {
            ::close(write);
            write = -1;
        }
    }
};

// Reads exactly sizeof(T) bytes; false on end of file (the writer closed or exec'd).
template <typename T> bool readValue(int fd, T& value)
{
    ssize_t got = 0;
    do {
        // A read cut by a signal is retried; a short or zero read is a failure.
        got = ::read(fd, &value, sizeof value);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof value);
}

// The argument vector of a program: its name, then the arguments, then null.
class ArgumentVector {
public:
    ArgumentVector(const std::string& program, const std::vector<std::string>& arguments)
    {
        // argv[0] is the program as the caller named it, not the file found in PATH.
        mTexts.reserve(arguments.size() + 1);
        mTexts.push_back(program);
        mTexts.insert(mTexts.end(), arguments.begin(), arguments.end());
        for (std::string& text : mTexts) {
            mPointers.push_back(text.data());
        }
        mPointers.push_back(nullptr);
    }
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;
    char* const* data() { return mPointers.data(); }

private:
    std::vector<std::string> mTexts;
    std::vector<char*> mPointers;  // into mTexts
};

// A program name without a folder is looked up in PATH.
std::optional<std::string> programFile(const std::string& program)
{
    return program.find('/') == std::string::npos ? findInPath(program) : std::optional(program);
}

}  // namespace

bool isSameProgramName(std::string_view left, std::string_view right)
{
    if (left.size() != right.size()) {
        return false;
    }
    // ASCII letters only: "Zenity" and "zenity" match, and names of different lengths never do.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < left.size(); ++i) {
        if (lower(left[i]) != lower(right[i])) {
            return false;
        }
    }
    return true;
}

std::optional<std::vector<ProcessInfo>> listProcesses()
{
    const std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
    if (!proc) {
        return std::nullopt;
    }
    std::vector<ProcessInfo> processes;
    while (const dirent* entry = ::readdir(proc.get())) {
        const auto pid = pidOfEntry(entry->d_name);
        if (!pid) {
            continue;
        }
        const std::string folder = "/proc/" + std::string(entry->d_name);
        std::string name = processName(folder);
        struct stat info { };
        // Processes that exited between readdir and stat are left out, and so are those with no
        // name; the folder's owner is the process's user.
        if (!name.empty() && ::stat(folder.c_str(), &info) == 0) {
            processes.push_back({*pid, std::move(name), info.st_uid});
        }
    }
    return processes;
}

bool isProcessRunning(std::string_view name)
{
    const auto processes = listProcesses();
    if (!processes) {
        return false;
    }
    for (const ProcessInfo& process : *processes) {
        if (isSameProgramName(process.name, name)) {
            return true;
        }
    }
    return false;
}

std::optional<int> endProcesses(std::string_view name)
{
    const auto processes = listProcesses();
    if (!processes) {
        return std::nullopt;
    }
    const pid_t self = ::getpid();
    const uid_t user = ::getuid();
    int ended = 0;
    for (const ProcessInfo& process : *processes) {
        // Only processes of the calling user, and never this one, are killed with SIGKILL. The
        // count is of kill calls that succeeded, and 0 when nothing matched.
        if (process.pid == self || process.user != user || !isSameProgramName(process.name, name)) {
            continue;
        }
        if (::kill(process.pid, SIGKILL) == 0) {
            ++ended;
        }
    }
    return ended;
}

std::optional<std::string> findInPath(std::string_view program)
{
    const char* path = std::getenv("PATH");
    // The fallback is used only for an unset PATH; a set but empty PATH gives no folders and no
    // match.
    std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        const auto colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view{} : folders.substr(colon + 1);
        std::string candidate =
            std::string(folder.empty() ? std::string_view(".") : folder) + "/" + std::string(program);
        struct stat info { };
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<pid_t> startDetached(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& workingFolder)
{
    const auto file = programFile(program);
    if (!file) {
        logLine("startDetached: " + program + " not found in PATH");
        return std::nullopt;
    }
    // Everything the children need is prepared here: between fork and exec only
    // async-signal-safe calls are allowed.
    ArgumentVector argv(program, arguments);
    const char* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();

    Pipe pidPipe;    // the middle child sends the grandchild's pid
    Pipe errorPipe;  // the grandchild sends errno when chdir or exec fails; closes on exec
    if (!pidPipe.isOpen() || !errorPipe.isOpen()) {
        return std::nullopt;
    }
    const pid_t middle = ::fork();
    if (middle < 0) {
        return std::nullopt;
    }
    // The middle child starts a new session, forks the program and exits at once. The program is
    // thus reparented away from the caller and never becomes its zombie, and the caller waits only
    // for the middle child.
    if (middle == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            // Only the error pipe may reach the program; it closes on exec.
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            int error = 0;
            if (folder != nullptr && ::chdir(folder) != 0) {
                error = errno;
            } else {
                ::execv(file->c_str(), argv.data());
                error = errno;
            }
            // _exit skips the atexit handlers and stdio flushing copied from the caller; 127 is
            // the usual code for a program that could not be run.
            [[maybe_unused]] const ssize_t written = ::write(errorPipe.write, &error, sizeof error);
            ::_exit(127);
        }
        // When the grandchild's fork fails, -1 is sent, and the caller reads it as a failure
        // below.
        [[maybe_unused]] const ssize_t written = ::write(pidPipe.write, &grandchild, sizeof grandchild);
        ::_exit(0);
    }
    // The caller must drop its own write ends, or the reads below would never see end of file.
    pidPipe.closeWrite();
    errorPipe.closeWrite();
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    pid_t started = -1;
    if (!readValue(pidPipe.read, started) || started <= 0) {
        logLine("startDetached: could not start " + program);
        return std::nullopt;
    }
    int error = 0;
    // This read waits until exec closes the last write end (end of file: started) or until an
    // errno arrives (failed).
    if (readValue(errorPipe.read, error)) {
        logLine("startDetached: could not start " + program + " (errno " + std::to_string(error) + ")");
        return std::nullopt;
    }
    return started;
}

std::optional<FinishedProgram> runAndRead(const std::string& program,
                                          const std::vector<std::string>& arguments)
{
    const auto file = programFile(program);
    if (!file) {
        return std::nullopt;
    }
    ArgumentVector argv(program, arguments);
    Pipe output;
    if (!output.isOpen()) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 gives the child a standard output without close-on-exec, while the pipe's own
    // descriptors close on exec.
    posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, file->c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    output.closeWrite();
    if (spawned != 0) {
        return std::nullopt;
    }
    FinishedProgram finished;
    std::array<char, 4096> buffer{};
    ssize_t got = 0;
    // The output is read to end of file before waiting, so a child that writes more than the pipe
    // holds does not stall. Standard error is not captured.
    while ((got = ::read(output.read, buffer.data(), buffer.size())) != 0) {
        if (got < 0 && errno != EINTR) {
            break;
        }
        if (got > 0) {
            finished.output.append(buffer.data(), static_cast<size_t>(got));
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal reports -1.
    finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

bool openUrl(const std::string& url)
{
    if (!findInPath("xdg-open")) {
        // Only the part before '?' is logged, which keeps query strings out of the log.
        logLine("openUrl: no desktop opener (xdg-open) for " + url.substr(0, url.find('?')));
        return false;
    }
    // True means that xdg-open started, not that the URL was opened.
    return startDetached("xdg-open", {url}, "").has_value();
}

}  // namespace os
