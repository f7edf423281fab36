#pragma once
// Replaces a file as a whole: the content goes to a temporary file in the same folder, is flushed
// and renamed over the target, so readers see the old file or the new one, and a failure at any
// step leaves the old one. The file gets exactly the mode given (no umask); the temporary file is
// 0600 from its creation. One object per replacement, one thread; writes block on the disk.
#include <filesystem>
#include <string_view>
#include <system_error>

#include <sys/types.h>

namespace ovp {

inline constexpr mode_t kPrivateFileMode = 0600;  // anything holding secrets: passwords, keys, the encrypted settings
inline constexpr mode_t kSharedFileMode = 0644;   // settings and layouts without secrets

class AtomicFile {
public:
    // Opens the temporary file beside `target`; error() tells whether that worked.
    AtomicFile(std::filesystem::path target, mode_t mode);
    // Without a successful commit() the temporary file is removed and the target is untouched.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends bytes; false (and error() set) once anything failed, then every later call fails.
    bool write(std::string_view bytes);
    // Flushes, sets the mode and renames over the target. False when any step failed.
    bool commit();
    const std::error_code& error() const { return error_; }

    // The whole replacement in one call; an empty error code on success.
    static std::error_code Replace(const std::filesystem::path& target, std::string_view bytes, mode_t mode);

private:
    bool fail(int err);
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    mode_t mode_;
    int fd_ = -1;
    bool committed_ = false;
    std::error_code error_;
};

}  // namespace ovp
