#pragma once
// The launcher cannot replace itself while it runs, so it leaves a new copy beside itself
// ("OV2RunN.exe", natively "OV2RunN") and the user interface puts it in place later. The copy
// replaces the launcher only when the signed update manifest vouches for it: the launcher leaves
// the manifest it applied and its signature beside the copy ("OV2RunN.manifest",
// "OV2RunN.manifest.sig"); the signature must hold under the update key built into this program
// and the manifest's record of the copy must give its size and SHA-256. The previous launcher is
// kept as "OV2Run.old" until the next replacement by another copy (a launcher that already is the
// copy is left alone, so later starts do not overwrite the kept one with the new); the new one is written under a
// temporary name in the program folder and renamed over the old one, so a failure at any step leaves the old launcher
// whole. A copy that fails the check is left alone and never run or installed. Any thread; touches only the program
// folder.
#include <filesystem>

namespace ovui {

enum class LauncherCopyResult { NothingToDo, Replaced, Refused, Failed };

LauncherCopyResult InstallLauncherCopy(const std::filesystem::path& programFolder);

}  // namespace ovui
