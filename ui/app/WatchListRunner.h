#pragma once
// The watch-list editor's runner: CPopMYS on the data hub's stock list, stock master and
// favourite groups; its "적용" sends to the relay server through the main frame.
namespace ovui {

class COV2App;

void InstallWatchListRunner(COV2App& app);

}  // namespace ovui
