/*
 * Paints the closed field entirely by itself, without the style's drawing, and adds a selection
 * call that repaints at once.
 */
#include "common/ui/COVComboBox.h"

#include <QPainter>

#include "common/ui/CommonResources.h"
#include "common/ui/ElideText.h"
#include "platform/fonts/FontSubstitutes.h"

namespace ov {

COVComboBox::COVComboBox(QWidget* parent)
    : COVCombo(parent), arrow_(CommonResources().Bitmap(IDB_COMBO_ARROW)),
      textFont_(ovp::FaceFont(QStringLiteral("굴림"), 9))
{}

void COVComboBox::SetControlFont(const QFont& f)
{
    setFont(f);
    update();
}

int COVComboBox::SetCurSelRedraw(int index)
{
    // An index of -1 passes and clears the selection, so -1 comes back for that as well as for a
    // bad index.
    if (index < -1 || index >= count())
        return -1;
    setCurrentIndex(index);
    repaint();
    return currentIndex();
}

void COVComboBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, Qt::white);
    p.setPen(frameColor);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.drawPixmap(r.right() + 1 - 20, r.top() + 2, arrow_);
    if (currentIndex() < 0)
        return;
    p.setFont(textFont_);
    p.setPen(Qt::black);
    // Four pixels at the left and 20 for the arrow: a field 120 wide leaves text from 4 to 99, and
    // the arrow starts at 100.
    const QRect text(r.left() + 4, r.top(), r.width() - 24, r.height());
    const QString elided = ElideRight(textFont_, QFontMetrics(textFont_), currentText(), text.width());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
}

}  // namespace ov
