#pragma once
// The update that the launcher's view runs: the manifest's records, the check of each listed file,
// the download, check and atomic replacement of what changed, and the start of the program that
// the manifest's EXEC record names. It has no window: the view hands in what it shows (progress,
// texts for the user) and how a program is started, so tests record both. Everything runs on the
// calling thread, one step after the other; downloads block it (the view runs it on a thread of
// its own, so its window stays answering, and may cancel it from there).
//
// Nothing unverified replaces a file or runs: the manifest is capped before its signature is
// checked; it must carry a valid signature of the update key (a build without a key installs
// nothing: it starts the installed programs that the manifest's EXEC records name) and a serial in its header (SERIAL)
// no lower than the last one accepted, which is kept beside the programs in "OV2Run.serial", so an older genuine
// manifest cannot bring an old program back; each file record a size and SHA-256 that the unpacked file must have;
// paths stay inside their folder, and missing sub-folders are made only inside the program folder; EXEC starts only a
// listed file of the program folder with validated arguments and never through a shell. Records asking for a COM
// registration (REG "Y"), the system folder (DIR "SYSTEM") or a place outside their folder are refused, logged and
// told; the other records go on. Every download is held to the limits of its kind (platform/net/DownloadLimits.h).
#include <sys/types.h>

#include <atomic>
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
#include "common/update/UpdateCheck.h"
#include "platform/log/Log.h"
#include "platform/net/DownloadLimits.h"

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
// When the record is a file that cannot be installed here (another folder, a registration, a
// name outside its folder), refused gets why.
std::filesystem::path CheckManifestEntry(const ov::Packet& record, const Folders& folders,
                                         std::string* refused = nullptr);
// folder/name for a manifest's file name ('\' or '/' separated, Windows program and module names
// in their native form), or empty when the name is absolute, holds "..", or leads out of the
// folder through a link.
std::filesystem::path PathInFolder(const std::filesystem::path& folder, std::u16string_view name);
// The header's SERIAL: 1 to 18 decimal digits; none otherwise.
std::optional<std::uint64_t> ManifestSerial(const ov::Packet& header);
// The serial kept in the program folder: 0 when none was kept yet, none when the file is there
// but cannot be read as one.
std::optional<std::uint64_t> ReadKeptSerial(const std::filesystem::path& programFolder);
// The same, 0 for a file that cannot be read.
std::uint64_t KeptSerial(const std::filesystem::path& programFolder);
// The argument vector of an EXEC record's PARAMS: relay host, port and member number, separated
// by blanks; none when it is anything else.
std::optional<std::vector<std::string>> ExecArguments(std::u16string_view params);

// What the view shows and which program it starts.
struct UpdateHooks {
    std::function<void(int done, int total)> progress;
    std::function<void(const std::u16string& text)> tell;  // a message for the user
    std::function<pid_t(const std::filesystem::path& program, const std::vector<std::string>& args)> start;
    // Bytes of the archive on its way and its size (-1 unknown), for a long download's progress.
    std::function<void(qint64 received, qint64 total)> transfer;
    // True when the user-interface program runs already (and has been asked to come to the
    // front): this launcher then fetches, updates and starts nothing. Asked at the start and again
    // after waiting for another launcher, which may have started it meanwhile.
    std::function<bool()> running;
};

class ManifestUpdate {
public:
    // publicKeyPem: the key whose signature the manifest must carry (the built-in one by
    // default; empty: none configured, nothing is installed). cancel, when set by another
    // thread, stops the download on its way and the update with it.
    ManifestUpdate(Folders folders, UpdateHooks hooks,
                   std::string publicKeyPem = std::string(ov::update::BuiltInPublicKey()),
                   const std::atomic<bool>* cancel = nullptr);

    // Fetches the manifest and its signature (the same address with ".sig" added to its path),
    // verifies and applies it. False when no verified manifest arrived (the user is told). Waits
    // first while another launcher updates the same folder. Without a key: see StartInstalled.
    bool Run(const QUrl& manifestUrl);
    // Applies manifest bytes whose signature (Base64 text) is checked first.
    bool Apply(std::string_view manifestBytes, std::string_view signatureText);

    const std::vector<ov::Packet>& records() const { return records_; }
    int done() const { return done_; }
    int total() const { return int(records_.size()); }
    int replaced() const { return replaced_; }
    int failed() const { return failed_; }
    int started() const { return started_; }
    int told() const { return told_; }
    bool cancelled() const { return cancel_ && cancel_->load(); }
    // The user-interface program was found running: nothing was done.
    bool foundRunning() const { return foundRunning_; }

private:
    void UpdateFile(const ov::Packet& record, const std::filesystem::path& target);
    // verified: only a file the manifest vouches for starts; otherwise the installed file starts as
    // it is (a build without a key, or a folder whose kept serial is stuck and so updates nothing).
    void StartExecRecord(const ov::Packet& record, bool verified);
    bool StartInstalled(std::string_view manifestBytes);
    void KeepLauncherCopyCheck(std::string_view manifestBytes, std::string_view signatureText);
    void Step();
    bool FoundRunning();
    // A failure the user reads before closing the window (the window then stays open).
    void Tell(const std::u16string& text);
    // What the launcher is doing, shown without keeping the window open.
    void Note(const std::u16string& text);

    bool AcceptSerial(const ov::Packet& header);
    bool Download(const QUrl& url, const std::filesystem::path& target, const ovp::DownloadLimits& limits,
                  std::string* why, std::u16string* reason = nullptr);

    Folders folders_;
    UpdateHooks hooks_;
    std::string publicKey_;
    const std::atomic<bool>* cancel_;
    std::vector<ov::Packet> records_;
    std::set<std::filesystem::path> refused_;  // files whose update failed this run: the old copy stays
    int done_ = 0;
    int replaced_ = 0;
    int failed_ = 0;
    int started_ = 0;
    int told_ = 0;
    bool serialStuck_ = false;  // the kept serial can neither be read nor kept aside
    bool foundRunning_ = false;
};

}  // namespace ov2run
