#pragma once
// Reading a whole file that a program reads at start (settings, configuration, tables) without
// trusting what sits under its name: it is opened without blocking, so a fifo or a device there
// cannot hold start-up, and anything but a regular file is refused. Any thread; blocks on disk.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace ovp {

enum class FileRead {
    Ok,
    Missing,     // no such file
    NotRegular,  // a fifo, a device, a folder, a socket...
    TooLarge,    // larger than the limit given; nothing read
    Failed,      // there, but not readable (permissions, I/O); errno-like code in *error
};

enum class Symlinks {
    Follow,  // as for any settings file that a user may have linked elsewhere
    Refuse,  // a file the program alone writes: a link in its place is NotRegular
};

// Reads the whole file into `out` (cleared first), when it is a regular file of at most maxBytes.
FileRead ReadRegularFile(const std::filesystem::path& file, std::string& out, std::size_t maxBytes,
                         int* error = nullptr, Symlinks symlinks = Symlinks::Follow);

// Moves a file that could not be read out of the way, so that a save under its name never writes
// over it: it becomes "<name>.unreadable-<local time>" (with "-1", "-2"... when that is taken; an
// existing file is never replaced). Whatever the file is (a fifo, a folder, a link) it is moved as
// it is. The new path, or nothing when it could not be moved (then nothing changed).
std::optional<std::filesystem::path> KeepFileAside(const std::filesystem::path& file);

// Opens an existing or new file for reading and writing as ReadRegularFile does (no blocking, no
// symlink followed, regular files only); -1 with errno set otherwise (ENOTSUP: not regular).
int OpenRegularFileForUpdate(const std::filesystem::path& file, int mode);

}  // namespace ovp
