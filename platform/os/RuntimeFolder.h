#pragma once
// The per-user runtime folder where the platform layer keeps what processes of one user share:
// the registered-message table, the published-window sockets, single-instance locks.
//   $XDG_RUNTIME_DIR/ovtrader        when XDG_RUNTIME_DIR is set (and absolute)
//   /run/user/<uid>/ovtrader         otherwise, when that folder is this user's alone
//   $HOME/.cache/ovtrader-runtime    otherwise (the home folder must be this user's)
// There is no fallback under /tmp: another local user could make that folder first and so keep
// the programs from starting.
// The folder is created with mode 0700 on first use. A folder that exists but is not a real
// directory (a symlink, say), is owned by another user, or cannot be made is refused:
// RuntimeFolder throws RuntimeFolderRefused then, whose what() says why in a sentence fit for the
// user (an existing folder of ours with looser permissions is tightened to 0700 instead).
#include <filesystem>
#include <system_error>

namespace ovp {

class RuntimeFolderRefused : public std::system_error {
public:
    using std::system_error::system_error;
};

// The folder, created if missing and checked every call (cheap: one lstat once created).
std::filesystem::path RuntimeFolder();

// Refuses a path that is not a directory of this user's own (lstat: a symlink is refused), and
// tightens one of ours to 0700. Throws RuntimeFolderRefused.
void CheckOwnPrivateFolder(const std::filesystem::path& folder);

}  // namespace ovp
