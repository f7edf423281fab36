#pragma once
// The launcher cannot replace itself while it runs, so it leaves a new copy beside itself
// ("OV2RunN.exe", natively "OV2RunN") and the user interface puts it in place later. The copy
// replaces the launcher only when it passes the launcher updater's own check: its CRC-32 equals
// the update manifest's value for it, which the launcher writes beside the copy as decimal text
// in "OV2RunN.crc" (signed or unsigned decimal; the low 32 bits count). The new launcher is
// written under a temporary name in the program folder and renamed over the old one, so a
// failure at any step leaves the old launcher whole. A copy that fails the check is left alone
// and never run or installed. Any thread; touches only the program folder.
#include <filesystem>
#include <optional>
#include <string_view>

namespace ovui {

enum class LauncherCopyResult { NothingToDo, Replaced, Refused, Failed };

LauncherCopyResult InstallLauncherCopy(const std::filesystem::path& programFolder);

// The CRC-32 (zlib's) of a file's bytes; none when it cannot be read.
std::optional<unsigned long> FileCrc32(const std::filesystem::path& file);
// The manifest's decimal CRC text read as the updater reads it: an optional sign, then digits,
// the low 32 bits kept. None when there are no digits.
std::optional<unsigned long> ParseManifestCrc(std::string_view text);

}  // namespace ovui
