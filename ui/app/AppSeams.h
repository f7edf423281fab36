#pragma once
// Where the program puts each popup runner and child-window factory into the application's
// table (ui/core/slots/WindowSeams.h): one line per window. A window not built yet stands as a
// named empty frame, and its popup answers 0 (nothing confirmed, nothing sent). GUI thread, at
// the application's construction.
namespace ovui {

class COV2App;

void InstallWindowSeams(COV2App& app);

}  // namespace ovui
