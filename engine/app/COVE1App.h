#pragma once
// The engine program's application object: start-up in the system's order (command line, single
// instance, decoder, configuration key, config.dat, frame), the configuration packet and its file,
// and the end of the program. One instance, living on the main thread for the whole run.
//
// The configuration key's 6-character prefix is a setting shared with the user interface: key
// "KeyPrefix" of section "config" in "ovtrader.ini" in the program folder, default "OrbanV".
//
// Test seam: when OVE1_TEST_ANSWERS is set ("6,1", message-box answers in order), questions are
// answered from it instead of shown, and each question is written to stderr as "OVE1 asks: ...".
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/config/ConfigFile.h"
#include "common/packet/Packet.h"
#include "engine/app/EngineArgs.h"
#include "engine/app/FrameApp.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/ipc/InstanceLock.h"

namespace ove {

class COVE1App final : public FrameApp {
public:
    static constexpr std::string_view kInstanceName = "OVE1_ByGraywell";
    // The exit code when the runtime folder (or a lock file in it) is refused.
    static constexpr int kExitRuntimeFolderRefused = 3;

    COVE1App(EngineArgs args, std::filesystem::path programFolder, ov::ConfigSecrets* secrets);
    ~COVE1App();

    // The whole run: start-up, the event loop, the end. Returns the process's exit code.
    int Run();

    const EngineArgs& Args() const override { return args_; }
    bool Restart() const override { return restart_; }
    void ClearRestart() override { restart_ = false; }
    ov::EnginePacket& Config() override { return config_; }
    const std::filesystem::path& ProgramFolder() const override { return folder_; }

    // config.dat under the application mutex. SaveConfig tells the user (once a run each) when the
    // file could not be written, when an unreadable one was kept aside, and when the passwords
    // they asked to save cannot be kept for want of a secret service.
    void LoadConfig() override;
    ov::ConfigFile::SaveReport SaveConfig() override;

    // The decoder library's text-to-text entry; the copy is ours.
    std::string DecodeServerData(const std::string& encoded) const override;
    bool BindDecoder();

    // Asks the engine holding the instance lock to close, and ends it when it does not within
    // the time-out; only a process of this user whose program is exactly "OVE1". True when it ended.
    static bool KillOtherEngineInstance(pid_t holder, std::chrono::milliseconds grace);

    static std::string KeyPrefixSetting(const std::filesystem::path& programFolder);

private:
    bool TakeInstanceLock();

    EngineArgs args_;
    std::filesystem::path folder_;
    ov::ConfigSecrets* secrets_;
    bool restart_ = false;
    ov::EnginePacket config_{ov::kind::kPlain};
    std::unique_ptr<ov::ConfigFile> file_;
    std::recursive_mutex appMutex_;  // guards config.dat
    ovp::DynamicLibrary decoder_;
    const char* (*decode_)(const char*) = nullptr;
    std::optional<ovp::InstanceLock> instance_;
    bool toldNoSecretStore_ = false;
    bool toldKeptAside_ = false;
    bool toldNotSaved_ = false;
    bool toldUnreadable_ = false;  // the user heard of an unreadable config.dat at its load
};

}  // namespace ove
