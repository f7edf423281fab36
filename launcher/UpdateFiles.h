#pragma once
// The file side of an update: the download of an archive and its unpacking, inside a private
// folder that the caller made for the one file (PrivateFolder). Nothing here replaces anything:
// the caller checks the unpacked file and renames it over the target. Blocking; the calling
// thread waits (the launcher's UI thread, as the update runs one step after the other).
#include <cstdint>
#include <filesystem>
#include <string>

#include <QUrl>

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
};

// GET of an http or https address (its own port, if it names one) into target. True only for
// status 200 with the whole body (the announced length, or a clean end without one); otherwise
// the target is not written. why tells a failure.
bool DownloadHttpFile(const QUrl& url, const std::filesystem::path& target, std::string* why = nullptr);

// Extracts each entry of the archive in turn to target (the names inside are not used; the last
// entry stays). Refuses (false, target removed) an archive that cannot be read, an entry named
// with a ".." component or an absolute path, an entry larger than maxBytes, and an entry whose
// bytes do not match its own CRC-32. target must not exist; it is created exclusively.
bool UnzipToPath(const std::filesystem::path& archive, const std::filesystem::path& target, std::uint64_t maxBytes,
                 std::string* why = nullptr);

}  // namespace ov2run
