/*
 * Finds the running program's real path through the /proc/self/exe link and derives the install
 * folder from it. Also takes the first command-line argument without its surrounding quotes.
 */
#include "platform/os/program_path.h"

#include <filesystem>
#include <system_error>

namespace os {

std::string programPath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return path.string();
}

std::string installFolder()
{
    const std::string path = programPath();
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // slash + 1 keeps the trailing "/", so "/opt/kv/launcher" gives "/opt/kv/".
    return path.substr(0, slash + 1);
}

std::string firstArgument(int argc, const char* const* argv)
{
    if (argc < 2 || argv[1] == nullptr) {
        return {};
    }
    std::string argument = argv[1];
    // The two quotes are checked independently: "\"/opt/kv\"" gives /opt/kv, while a lone "\""
    // loses its only character to the first erase and comes back empty.
    if (argument.starts_with('"')) {
        argument.erase(0, 1);
    }
    if (argument.ends_with('"')) {
        argument.pop_back();
    }
    return argument;
}

}  // namespace os
