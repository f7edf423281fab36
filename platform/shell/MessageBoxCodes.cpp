/*
 * Turns a style's low four bits into an ordered button list, from which the Enter and Esc answers
 * are both derived. The order matters, because the default button is picked by its position.
 */
#include "platform/shell/MessageBoxCodes.h"

#include <algorithm>

namespace ovp {

std::vector<int> MessageBoxButtons(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
        return {IDOK};
    }
}

int MessageBoxDefaultAnswer(UINT type)
{
    const auto buttons = MessageBoxButtons(type);
    // The shift makes the default-button bits a zero-based index: MB_YESNO | MB_DEFBUTTON2 is
    // 0x104, index 1, IDNO; with MB_DEFBUTTON3 index 2 is past the end, so IDYES.
    const std::size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int MessageBoxEscapeAnswer(UINT type)
{
    const auto buttons = MessageBoxButtons(type);
    if (std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end())
        return IDCANCEL;
    if (buttons.size() == 1)
        return buttons.front();
    return 0;
}

}  // namespace ovp
