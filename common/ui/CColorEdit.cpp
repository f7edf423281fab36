/*
 * Colours a line edit through its palette, starting with the default pair held in its fields.
 */
#include "common/ui/CColorEdit.h"

namespace ov {

CColorEdit::CColorEdit(QWidget* parent) : QLineEdit(parent)
{
    SetColors(backColor, textColor);
}

void CColorEdit::SetColors(const QColor& back, const QColor& text)
{
    backColor = back;
    textColor = text;
    QPalette pal = palette();
    // Set in every group, so losing activation or being disabled keeps the colours.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, backColor);
        pal.setColor(group, QPalette::Text, textColor);
    }
    setPalette(pal);
}

}  // namespace ov
