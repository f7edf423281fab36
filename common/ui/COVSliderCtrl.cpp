/*
 * Adds a value tip to a slider by listening to its drag signal; each call connects once more, so
 * one call is enough.
 */
#include "common/ui/COVSliderCtrl.h"

#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

namespace ov {

void COVSliderCtrl::ShowPositionTips()
{
    connect(this, &QSlider::sliderMoved, this, [this](int value) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        // The option is given the new value so that the style returns the thumb's rectangle for
        // it.
        option.sliderPosition = value;
        const QRect thumb = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        const QPoint at = orientation() == Qt::Horizontal ? QPoint(thumb.center().x(), thumb.top() - 24)
                                                          : QPoint(thumb.left() - 28, thumb.center().y() - 8);
        QToolTip::showText(mapToGlobal(at), QString::number(value), this);
    });
}

}  // namespace ov
