#pragma once
// The runners of the stock search and, as they are built, the settings and watch-list popups:
// each runs its popup modally on the caller's packet with what it reads of the program.
// GUI thread, at the application's construction.
namespace ovui {

class COV2App;

void InstallSearchRunners(COV2App& app);

}  // namespace ovui
