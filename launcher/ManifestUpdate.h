#pragma once
// The update that the launcher's view runs: the manifest's records, the check of each listed file,
// the download, check and atomic replacement of what changed, and the start of the program that
// the manifest's EXEC record names. It has no window: the view hands in what it shows (progress,
// texts for the user) and how a program is started, so tests record both. Everything runs on the
// calling thread, one step after the other; downloads block it.
//
// Nothing unverified replaces a file or runs: the manifest must carry a valid signature of the
// update key, each file record a size and SHA-256 that the unpacked file must have, paths stay
// inside their folder, EXEC starts only a listed file of the program folder with validated
// arguments and never through a shell. Records asking for a COM registration (REG "Y") or the
// system folder (DIR "SYSTEM") are refused; the other records go on.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QUrl>

#include "common/packet/Packet.h"
#include "platform/log/Log.h"

namespace ov2run {

inline constexpr ovp::log::Source kLog{"OV2Run"};

struct Folders {
    std::filesystem::path program;  // the launcher's folder ("APPPATH")
    std::filesystem::path desktop;  // the user's desktop ("DESKTOP"), made when a record needs it
};

// The full path of the file when the record's file has to be fetched, else empty: TYPE "FILE",
// DIR "APPPATH" or "DESKTOP", FILE a relative name that stays inside the folder (links
// included); a missing file is fetched; an existing one when its SHA-256 (or, for a record
// without one, its CRC-32) differs from the record's; an existing file without either value, or
// one that cannot be read, stays.
std::filesystem::path CheckManifestEntry(const ov::Packet& record, const Folders& folders);
// folder/name for a manifest's file name ('\' or '/' separated, Windows program and module names
// in their native form), or empty when the name is absolute, holds "..", or leads out of the
// folder through a link.
std::filesystem::path PathInFolder(const std::filesystem::path& folder, std::u16string_view name);
// The argument vector of an EXEC record's PARAMS: relay host, port and member number, separated
// by blanks; none when it is anything else.
std::optional<std::vector<std::string>> ExecArguments(std::u16string_view params);

// What the view shows and which program it starts.
struct UpdateHooks {
    std::function<void(int done, int total)> progress;
    std::function<void(const std::u16string& text)> tell;  // a message for the user
    std::function<pid_t(const std::filesystem::path& program, const std::vector<std::string>& args)> start;
};

class ManifestUpdate {
public:
    ManifestUpdate(Folders folders, UpdateHooks hooks);

    // Fetches the manifest and its signature (the same address with ".sig" added to its path),
    // verifies and applies it. False when no verified manifest arrived (the user is told).
    bool Run(const QUrl& manifestUrl);
    // Applies manifest bytes whose signature (Base64 text) is checked first.
    bool Apply(std::string_view manifestBytes, std::string_view signatureText);

    const std::vector<ov::Packet>& records() const { return records_; }
    int done() const { return done_; }
    int total() const { return int(records_.size()); }
    int replaced() const { return replaced_; }
    int failed() const { return failed_; }
    int started() const { return started_; }

private:
    void UpdateFile(const ov::Packet& record, const std::filesystem::path& target);
    void StartExecRecord(const ov::Packet& record);
    void KeepLauncherCopyCheck(std::string_view manifestBytes, std::string_view signatureText);
    void Step();
    void Tell(const std::u16string& text);

    Folders folders_;
    UpdateHooks hooks_;
    std::vector<ov::Packet> records_;
    std::set<std::filesystem::path> refused_;  // files whose update failed this run: the old copy stays
    int done_ = 0;
    int replaced_ = 0;
    int failed_ = 0;
    int started_ = 0;
};

}  // namespace ov2run
