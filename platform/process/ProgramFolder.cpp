#include "platform/process/ProgramFolder.h"

#include <system_error>

#include <dlfcn.h>
#include <link.h>

namespace ovp {

namespace {

std::filesystem::path ProgramPath()
{
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

}  // namespace

std::filesystem::path ProgramFolder()
{
    static const std::filesystem::path folder = ProgramPath().parent_path();
    return folder;
}

std::filesystem::path ModuleFolder(const void* addressInModule)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (!addressInModule || ::dladdr1(addressInModule, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        !map || !map->l_name)
        return {};
    // The main program has no name of its own here (the loader would offer argv[0]); the kernel
    // knows its path.
    if (map->l_name[0] == '\0')
        return ProgramFolder();
    std::error_code ec;
    auto path = std::filesystem::canonical(map->l_name, ec);
    return ec ? std::filesystem::path() : path.parent_path();
}

}  // namespace ovp
