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
    return path.substr(0, slash + 1);
}

}  // namespace os
