/*
 * Keeps a line edit's palette in step with its colour fields and passes its text through the
 * number parser and formatter.
 */
#include "common/ui/COVEdit.h"

#include "common/numbers/NumberText.h"

namespace ov {

COVEdit::COVEdit(QWidget* parent) : QLineEdit(parent)
{
    setTextMargins(5, 0, 5, 0);
    ApplyColors();
}

void COVEdit::ApplyColors()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, backColor);
    pal.setColor(QPalette::Text, textColor);
    pal.setColor(QPalette::Disabled, QPalette::Base, backColor);
    pal.setColor(QPalette::Disabled, QPalette::Text, textColor);
    setPalette(pal);
}

void COVEdit::SetColors(const QColor& back, const QColor& text)
{
    backColor = back;
    textColor = text;
    ApplyColors();
}

void COVEdit::EnableEdit(bool enable)
{
    // Without this test a second disable would save the grey as the background to restore, and the
    // field would stay grey once enabled.
    if (isEnabled() != enable) {
        if (!enable) {
            savedBackColor = backColor;
            backColor = disabledBackColor;
        } else {
            backColor = savedBackColor;
        }
        ApplyColors();
    }
    // Called in either case: under a disabled parent isEnabled is already false though the field
    // has no disabled flag of its own.
    setEnabled(enable);
}

std::int64_t COVEdit::GetInt64() const
{
    return ParseInt64(text().toStdU16String());
}

void COVEdit::SetInt64(std::int64_t value)
{
    setText(QString::fromStdU16String(FormatNumberWithCommas(value, false)));
}

void COVEdit::MoveCaretToEnd()
{
    end(false);  // QLineEdit keeps its caret in view
}

double COVEdit::GetDouble() const
{
    return ParseDouble(text().toStdU16String());
}

}  // namespace ov
