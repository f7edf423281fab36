// A process that ends with the broker library still loaded: the library's end must not touch
// objects already destroyed by the process's end, whether the application object ends before
// the process or among its static objects.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process/ProcessControl.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(ExitWithLibraryLoaded, TheLibrarysEndRunsCleanly)
{
    const fs::path bin = std::getenv("OV_BIN_DIR");
    const fs::path log = fs::temp_directory_path() / ("exit-loaded-" + std::to_string(::getpid()) + ".log");
    for (const char* app : {"stack", "static"}) {
        SCOPED_TRACE(app);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int saved = ::dup(2);
        ::dup2(fd, 2);
        const pid_t pid = ovp::StartProgram(bin / "exit_with_library", {(bin / "libVexaAPI.so").string(), app});
        ::dup2(saved, 2);
        ::close(saved);
        ::close(fd);
        ASSERT_GT(pid, 0);
        int code = -1;
        ASSERT_TRUE(ovp::WaitForProcess(pid, 60s, &code));
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(code, 0) << text.str();
        EXPECT_EQ(text.str().find("runtime error"), std::string::npos) << text.str();
        EXPECT_EQ(text.str().find("Sanitizer"), std::string::npos) << text.str();
    }
    fs::remove(log);
}

}  // namespace
