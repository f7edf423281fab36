#pragma once
// The one-call message box and the few program helpers every screen of the user-interface program
// uses beside the number helpers (common/numbers): a window's text, the program folder and ending
// another program by its file name. ShowMessagePopup and GetWindowTextString: GUI thread only.
#include <filesystem>
#include <string>
#include <string_view>

class QWidget;

namespace ovui {

// Runs a CPopMessageBox modally over `parent` with the message and title ("오르반트레이더V2" when
// the title is empty), 380 x 180. Mode 1 shows "확인" only, any other mode "확인" and "취소".
// 1 when the user confirmed, 2 when cancelled.
int ShowMessagePopup(QWidget* parent, std::u16string_view message, std::u16string_view title = {}, int mode = 1);
// The text of an edit, a button or a combo box; the title of any other window; empty for none.
std::u16string GetWindowTextString(const QWidget* window);
// The folder of the running program, without a trailing separator.
std::filesystem::path GetExeDir();
// Ends the first process of this user, other than this one, whose program file is `name` (a
// trailing ".exe" of the callers' names is dropped, case ignored); true when one was ended.
bool KillProcessByName(std::string_view name);

}  // namespace ovui
