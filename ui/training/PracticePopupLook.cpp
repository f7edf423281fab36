/*
 * Creates the buttons and number edits of the practice popups and paints the form around them. The
 * drawing functions work on the caller's painter and leave their pen and font set on it, so a
 * caller that draws on must set its own.
 */
#include "ui/training/PracticePopupLook.h"

#include <QPainter>

#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "platform/fonts/FontSubstitutes.h"

namespace ovui::training::practice {

ov::CRoundButton* MakeButton(QWidget* popup, ovp::Hwnd owner, int id, const QString& text, const QColor& face,
                             const QFont& font, int x)
{
    auto* b = new ov::CRoundButton(text, popup, owner, id);
    b->setGeometry(x, kButtonTop, kButtonWidth, kButtonHeight);
    b->backColor = face;
    b->textColor = Qt::white;
    b->borderColor = QColor(83, 83, 83);
    b->font = font;
    return b;
}

ov::COVEdit* MakeNumberEdit(QWidget* popup, int id, const QRect& r)
{
    auto* e = new ov::COVEdit(popup);
    e->setGeometry(r);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setFrame(false);
    e->setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    // The id is kept as the object name, "12" for 12, by which Qt can look the edit up.
    e->setObjectName(QString::number(id));
    return e;
}

void DrawFormRow(QPainter& p, int width, int top, int bottom, const QString& label, const QFont& font)
{
    // The fill covers x 1 to 105 and stops one pixel above bottom. The divider at 106 and the
    // bottom line therefore lie just outside it, and a row starting at this one's bottom shares
    // that line.
    p.fillRect(QRect(1, top, kLabelWidth, bottom - top), kFormLabelFill);
    p.setPen(kFormLine);
    p.drawLine(1, top, width - 2, top);
    p.drawLine(1, bottom, width - 2, bottom);
    p.drawLine(kLabelWidth + 1, top, kLabelWidth + 1, bottom);
    p.setPen(kFormText);
    p.setFont(font);
    p.drawText(QRect(12, top, kLabelWidth - 12, bottom - top), Qt::AlignLeft | Qt::AlignVCenter, label);
}

void DrawEditFrame(QPainter& p, const QWidget* edit, const QColor& colour)
{
    p.setPen(colour);
    // An edit over x 100 to 149 gets its frame at 99 and 150, just outside the widget, which would
    // otherwise cover it.
    p.drawRect(edit->geometry().adjusted(-1, -1, 0, 0));
}

}  // namespace ovui::training::practice
