/*
 * Splits one rectangle between the closed field and its open list.
 */
#include "common/ui/COVCombo.h"

#include <QAbstractItemView>

namespace ov {

COVCombo::COVCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
}

QRect COVCombo::DropRect(const QRect& rect)
{
    QRect r = rect;
    if (r.height() < 100)
        r.setHeight(100);
    return r;
}

void COVCombo::Create(const QRect& rect)
{
    const QRect drop = DropRect(rect);
    // For a rectangle 20 high and a hint of 22, the drop rectangle is 100 high, the field 22 and
    // the list 78.
    const int field = std::min(sizeHint().height(), drop.height());
    setGeometry(drop.left(), drop.top(), drop.width(), field);
    dropListHeight_ = drop.height() - field;
}

void COVCombo::showPopup()
{
    if (dropListHeight_ > 0)
        view()->setMinimumHeight(dropListHeight_);
    QComboBox::showPopup();
}

}  // namespace ov
