#pragma once
// What the engine's parts need of the application object: the program folder, the configuration
// packet and its file, the server data decoder, and the end of a restart's saved login. The
// application object implements it; it lives for the whole run.
#include <filesystem>
#include <string>

#include "common/config/ConfigFile.h"
#include "common/packet/Packet.h"

namespace ove {

class EngineApp {
public:
    virtual const std::filesystem::path& ProgramFolder() const = 0;
    virtual ov::EnginePacket& Config() = 0;
    // config.dat under the application mutex.
    virtual void LoadConfig() = 0;
    virtual ov::ConfigFile::SaveReport SaveConfig() = 0;
    // The decoder library's text-to-text entry; the copy is ours.
    virtual std::string DecodeServerData(const std::string& encoded) const = 0;
    // The engine no longer counts as restarted: after a failed login the user logs in by hand.
    virtual void ClearRestart() = 0;

protected:
    ~EngineApp() = default;
};

}  // namespace ove
