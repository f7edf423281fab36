#pragma once
// What the practice mode's two popups share of their look: the form's colours, its buttons and
// its number edits. GUI thread only.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include "platform/window/Hwnd.h"

class QPainter;
class QWidget;

namespace ov {
class COVEdit;
class CRoundButton;
}  // namespace ov

namespace ovui::training::practice {

inline const QColor kFormLabelFill(241, 234, 217);
inline const QColor kFormLine(131, 114, 79);
inline const QColor kFormText(69, 69, 69);
inline const QColor kEditFrame(204, 204, 204);
inline const QColor kCancelFace(138, 138, 138);
inline const QColor kDeleteFace(167, 131, 109);
inline const QColor kOkFace(241, 21, 84);
inline constexpr int kButtonWidth = 118, kButtonHeight = 32, kButtonTop = 421;
inline constexpr int kLabelWidth = 105;  // the form's label column, from x 1

// A popup button of 118 x 32 with a face colour, a RGB(83,83,83) border and white text.
ov::CRoundButton* MakeButton(QWidget* popup, ovp::Hwnd owner, int id, const QString& text, const QColor& face,
                             const QFont& font, int x);
// A right-aligned frameless number edit in 9-point 굴림.
ov::COVEdit* MakeNumberEdit(QWidget* popup, int id, const QRect& r);
// One form row from y `top` to `bottom`: the label cell filled and labelled, the lines around it.
void DrawFormRow(QPainter& p, int width, int top, int bottom, const QString& label, const QFont& font);
// The 1-px frame around an edit.
void DrawEditFrame(QPainter& p, const QWidget* edit, const QColor& colour);

}  // namespace ovui::training::practice
