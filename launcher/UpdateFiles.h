#pragma once
// The file side of an update: the download of an archive and its unpacking, inside a private
// folder that the caller made for the one file (PrivateFolder). Nothing here replaces anything:
// the caller checks the unpacked file and renames it over the target. Blocking; the calling
// thread waits (the launcher's UI thread, as the update runs one step after the other).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include <QUrl>

#include "platform/net/HttpDownload.h"

namespace ov2run {

// A folder only this user can enter, made fresh beside `near` (in the same folder, so a rename
// from it is atomic), and removed with everything in it when the object ends.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::filesystem::path& near);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int held_ = -1;  // the folder, locked while this object lives
};

// Removes the private folders (".OV2Run-XXXXXX") that a launcher killed during its update left in
// folder and its sub-folders (links not followed, at most `depth` levels down); the number removed.
// A folder that a live launcher holds (PrivateFolder) stays.
int ClearLeftoverFolders(const std::filesystem::path& folder, int depth = 8);

// Held by the launcher that updates a program folder (a lock file ".OV2Run.lock" in it, released
// when the process ends, however it ends). ok() false: not taken (heldElsewhere(): another
// launcher holds it).
class LauncherLock {
public:
    explicit LauncherLock(const std::filesystem::path& programFolder);
    ~LauncherLock();
    LauncherLock(const LauncherLock&) = delete;
    LauncherLock& operator=(const LauncherLock&) = delete;
    bool ok() const { return fd_ >= 0; }
    bool heldElsewhere() const { return !ok() && held_; }
    // Waits until the other launcher lets the lock go (true, taken) or cancel is set (false).
    bool Wait(const std::atomic<bool>* cancel);

private:
    void TryTake();

    std::filesystem::path path_;
    int fd_ = -1;
    bool held_ = false;
};

// Makes the missing folders between base (which exists) and folder, level by level, each one a
// plain folder of this user (no link on the way). False when folder is not below base or a
// level cannot be made.
bool MakeFolderInside(const std::filesystem::path& base, const std::filesystem::path& folder);

// GET of an http or https address (its own port, if it names one) into target, held to the
// options' limits and cancel flag. True only for status 200 with the whole body (the announced
// length, or a clean end without one); otherwise the target is not written. A failure is told in
// the launcher's words: `reason` for the user, `why` for the log (the words, then the network
// library's own in brackets).
bool DownloadHttpFile(const QUrl& url, const std::filesystem::path& target, std::string* why = nullptr,
                      const ovp::DownloadOptions& options = {}, std::u16string* reason = nullptr);

// Extracts each entry of the archive in turn to target (the names inside are not used; the last
// entry stays). Refuses (false, target removed) an archive that cannot be read, an entry named
// with a ".." component or an absolute path, an entry larger than maxBytes, and an entry whose
// bytes do not match its own CRC-32. target must not exist; it is created exclusively.
bool UnzipToPath(const std::filesystem::path& archive, const std::filesystem::path& target, std::uint64_t maxBytes,
                 std::string* why = nullptr);

}  // namespace ov2run
