// Windows file names to their Linux form, and libraries loaded by absolute path with errors that
// say what failed.
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/dynlib/NativeName.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(NativeName, MapsModulesProgramsAndSeparators)
{
    struct Case {
        const char* windows;
        const char* file;     // NativeFilePath
        const char* module;   // NativeModulePath
        const char* program;  // NativeProgramPath
    } cases[] = {
        {"VexaAPI.dll", "libVexaAPI.so", "libVexaAPI.so", "libVexaAPI.so"},
        {"SKCommIF.DLL", "libSKCommIF.so", "libSKCommIF.so", "libSKCommIF.so"},
        {"..\\Common\\CyphaneS.dll", "../Common/libCyphaneS.so", "../Common/libCyphaneS.so",
         "../Common/libCyphaneS.so"},
        {"/opt/ov/bin\\OVCommDEC.Dll", "/opt/ov/bin/libOVCommDEC.so", "/opt/ov/bin/libOVCommDEC.so",
         "/opt/ov/bin/libOVCommDEC.so"},
        {"/opt/ov/bin/OVE1.exe", "/opt/ov/bin/OVE1", "/opt/ov/bin/OVE1", "/opt/ov/bin/OVE1"},
        {"Tracedesk.EXE", "Tracedesk", "Tracedesk", "Tracedesk"},
        {"/opt/ov/bin/OVCommDEC", "/opt/ov/bin/OVCommDEC", "/opt/ov/bin/libOVCommDEC.so", "/opt/ov/bin/OVCommDEC"},
        {"/opt/ov/bin/Chart", "/opt/ov/bin/Chart", "/opt/ov/bin/libChart.so", "/opt/ov/bin/Chart"},
        {"Login.ini", "Login.ini", "Login.ini", "Login.ini"},
        {"C:\\OV\\VexaAPI.ini", "C:/OV/VexaAPI.ini", "C:/OV/VexaAPI.ini", "C:/OV/VexaAPI.ini"},
        {"my.dll.bak", "my.dll.bak", "my.dll.bak", "my.dll.bak"},  // only a last ".dll" counts
        {".dll", ".dll", ".dll", ".dll"},                          // no name before the extension
        {"Folder.dll\\x.txt", "Folder.dll/x.txt", "Folder.dll/x.txt", "Folder.dll/x.txt"},  // folders keep their names
        {"libz.so", "libz.so", "libz.so", "libz.so"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ovp::NativeFilePath(c.windows), c.file) << c.windows;
        EXPECT_EQ(ovp::NativeModulePath(c.windows), c.module) << c.windows;
        EXPECT_EQ(ovp::NativeProgramPath(c.windows), c.program) << c.windows;
    }
}

// The C library's own file, found through a function of it that this program calls.
std::filesystem::path LibcPath()
{
    Dl_info info{};
    EXPECT_NE(::dladdr(reinterpret_cast<void*>(&::getppid), &info), 0);
    return info.dli_fname ? info.dli_fname : "";
}

TEST(DynamicLibrary, LoadsByAbsolutePathAndResolvesFunctions)
{
    const std::filesystem::path libc = LibcPath();
    ASSERT_TRUE(libc.is_absolute()) << libc;

    ovp::DynamicLibrary lib;
    ASSERT_TRUE(lib.open(libc)) << lib.error();
    auto parentPid = lib.function<pid_t (*)()>("getppid");
    ASSERT_NE(parentPid, nullptr) << lib.error();
    EXPECT_EQ(parentPid(), ::getppid());

    // The handle moves with the object and stays usable.
    ovp::DynamicLibrary moved = std::move(lib);
    EXPECT_FALSE(lib.isOpen());
    EXPECT_TRUE(moved.isOpen());
    EXPECT_NE(moved.symbol("getppid"), nullptr);

    EXPECT_EQ(moved.symbol("GB_DEC_A"), nullptr);
    EXPECT_NE(moved.error().find("GB_DEC_A"), std::string::npos) << moved.error();
    moved.close();
    EXPECT_EQ(moved.symbol("getppid"), nullptr);
    EXPECT_NE(moved.error().find("no library loaded"), std::string::npos) << moved.error();
}

TEST(DynamicLibrary, RefusesWhatItCannotLoadWithAClearReason)
{
    struct Case {
        const char* path;
        const char* reasonPart;
    } cases[] = {
        {"libOVCommDEC.so", "not an absolute path"},  // never searched for by the loader
        {"../Common/libCyphaneS.so", "not an absolute path"},
        {"/nonexistent/libOVCommDEC.so", "/nonexistent/libOVCommDEC.so"},
        {"/etc/hostname", "/etc/hostname"},  // a file that is no library
    };
    for (const Case& c : cases) {
        ovp::DynamicLibrary lib;
        EXPECT_FALSE(lib.open(c.path)) << c.path;
        EXPECT_FALSE(lib.isOpen());
        EXPECT_NE(lib.error().find(c.reasonPart), std::string::npos) << lib.error();
    }
}

}  // namespace
