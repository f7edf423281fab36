#pragma once
// The user interface's settings packet and its file config.dat, read and written by the engine's
// own reader and writer (same format, key prefix setting, size limit and lock). The user interface
// reads and writes the file without the secret store, so the engine's secrets stay where the engine
// put them; only the settings dialog (ui/app/SettingsRunners) reads and keeps the three passwords
// there itself, and the settings packet holds them only while that dialog is open. A load that fails keeps the settings
// in memory, and a failed load never leads to a save. User-interface thread only.
#include <filesystem>
#include <memory>
#include <optional>

#include "common/packet/Packet.h"

namespace ov {
class ConfigFile;
}

namespace ovui {

class COV2Config {
public:
    COV2Config(const std::filesystem::path& programFolder, int memberSeq);
    ~COV2Config();

    ov::Packet& Settings() { return settings_; }
    const ov::Packet& Settings() const { return settings_; }

    enum class LoadResult { Loaded, Missing, Ignored };
    // A missing file gives "<PKT></PKT>"; a file of a wrong length, another member's or a damaged
    // one leaves the settings as they are. After a load, an old HOLD flag is migrated into
    // HOLDTP and the file written again; a file without the flag is not written.
    LoadResult LoadConfig();
    enum class SaveResult { Saved, TooLarge, WriteFailed };
    // An oversize text or a failed write keeps the old file; the caller shows
    // "환경파일을 저장할수 없습니다.".
    SaveResult SaveConfig();
    // The result of the last save, also of the one LoadConfig made; none before any save.
    std::optional<SaveResult> LastSave() const { return lastSave_; }

private:
    std::unique_ptr<ov::ConfigFile> file_;
    ov::Packet settings_{ov::kind::kPlain};
    std::optional<SaveResult> lastSave_;
};

}  // namespace ovui
