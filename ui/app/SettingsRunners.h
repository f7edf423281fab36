#pragma once
// The runner of the settings dialog: it shows the passwords kept in the desktop's secret store,
// and each "적용" keeps the three passwords there (never in config.dat, never in the settings
// packet after the dialog), saves config.dat and, only when the save succeeded, tells the engine
// to read it again. GUI thread, at the application's construction.
namespace ovui {

class COV2App;

void InstallSettingsRunners(COV2App& app);

}  // namespace ovui
