#pragma once
// Shared by the cross-process and process tests: a private runtime folder for the test program
// (its published windows, sockets and locks meet no other test's), and the helper programs.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "platform/process/ProgramFolder.h"

namespace ovtest {

// Points XDG_RUNTIME_DIR at a fresh folder of this test program; the helpers it starts inherit it.
// The folder goes when the program ends (not when a forked child of it does).
inline bool UsePrivateRuntimeFolder()
{
    struct Folder {
        std::string path;
        pid_t owner = ::getpid();
        ~Folder()
        {
            std::error_code ignored;
            if (::getpid() == owner)
                std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder = [] {
        char dir[] = "/tmp/ovipc-XXXXXX";
        if (!::mkdtemp(dir))
            std::abort();
        return Folder{dir};
    }();
    ::setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
    return true;
}

inline std::filesystem::path HelperPath(const std::string& name)
{
    const char* bin = std::getenv("OV_BIN_DIR");
    return (bin ? std::filesystem::path(bin) : ovp::ProgramFolder()) / name;
}

}  // namespace ovtest
