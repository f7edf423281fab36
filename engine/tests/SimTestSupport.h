#pragma once
// What the engine's tests against the simulated peers share: a private runtime folder (so the
// published windows and the instance lock of one test never meet another's), a loop that serves
// Qt's events and the platform's messages until a condition holds, a scratch folder, and a user
// interface that is never there.
#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include <unistd.h>

#include "engine/link/UiTransport.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/window/Window.h"

namespace ove::test {

inline std::filesystem::path FreshFolder(const std::string& name)
{
    const char* base = std::getenv("OV_BIN_DIR");
    auto dir = std::filesystem::path(base ? base : "/tmp") / ".." / "engine-test-tmp" /
               (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return std::filesystem::canonical(dir);
}

// Points XDG_RUNTIME_DIR at a folder of this test program; engines it starts inherit it.
// Made fresh once per process: this process's window endpoint listens in it from its first use
// on, so a repeated suite (--gtest_repeat) must not wipe its socket away.
inline void PrivateRuntimeFolder(const std::string& name)
{
    static std::set<std::string> made;
    if (!made.insert(name).second)
        return;
    const auto dir = FreshFolder(name + "-run");
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

// Puts OVE1 and the libraries it loads into `folder`, as a program folder of its own.
inline void StageEngine(const std::filesystem::path& folder)
{
    const std::filesystem::path bin = std::getenv("OV_BIN_DIR");
    std::error_code ec;
    std::filesystem::create_hard_link(bin / "OVE1", folder / "OVE1", ec);
    if (ec)
        std::filesystem::copy_file(bin / "OVE1", folder / "OVE1");
    for (const char* lib :
         {"libovplatform.so", "libovkeyring.so", "libovnet.so", "libOVCommDEC.so", "libVexaAPI.so", "libCyphaneS.so"})
        std::filesystem::create_symlink(bin / lib, folder / lib);
}

// The test program's offscreen QApplication (sockets and timers need its event loop, the frame
// is a widget).
inline void EnsureQtApp()
{
    ovp::test::OffscreenApp();
}

inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (ovp::PumpOneMessage()) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The link's transport when no user interface runs: no window is found and nothing is delivered.
class NoUi : public UiTransport {
public:
    bool IsWindow(ovp::Hwnd) override { return false; }
    ovp::Hwnd FindUiWindow() override { return {}; }
    bool SendCopyData(ovp::Hwnd, ovp::Hwnd, ovp::WPARAM, std::string_view, std::chrono::milliseconds,
                      ovp::LRESULT*) override
    {
        return false;
    }
};

}  // namespace ove::test
