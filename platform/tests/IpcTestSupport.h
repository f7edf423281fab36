#pragma once
// Shared by the cross-process and process tests: a private runtime folder for the test program
// (its published windows, sockets and locks meet no other test's), and the helper programs.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/process/ProgramFolder.h"
#include "platform/testing/ProcessFolder.h"

namespace ovtest {

// Points XDG_RUNTIME_DIR at a fresh folder of this test program, removed when the program ends;
// the helpers it starts inherit it.
inline bool UsePrivateRuntimeFolder()
{
    static const ovp::test::ProcessFolder folder("ovipc-");
    ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    return true;
}

inline std::filesystem::path HelperPath(const std::string& name)
{
    const char* bin = std::getenv("OV_BIN_DIR");
    return (bin ? std::filesystem::path(bin) : ovp::ProgramFolder()) / name;
}

}  // namespace ovtest
