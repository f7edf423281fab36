#pragma once
// The per-user runtime folder where the platform layer keeps what processes of one user share:
// the registered-message table, the published-window sockets, single-instance locks.
//   $XDG_RUNTIME_DIR/ovtrader   when XDG_RUNTIME_DIR is set (and absolute)
//   /tmp/ovtrader-<uid>         otherwise
// The folder is created with mode 0700 on first use. A folder that exists but is not a real
// directory (a symlink, say), is owned by another user, or is reachable by group/others is
// refused: RuntimeFolder throws std::system_error then (an existing folder of ours with looser
// permissions is tightened to 0700 instead of being refused).
#include <filesystem>

namespace ovp {

// The folder, created if missing and checked every call (cheap: one lstat once created).
// Throws std::system_error when it cannot be created or is not safely ours.
std::filesystem::path RuntimeFolder();

}  // namespace ovp
