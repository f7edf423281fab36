#pragma once
// The product's a slider: the toolkit's own control under the system's class name, so owners use
// it as the plain control and the look comes from the installed visual manager. GUI thread only.
#include <QSlider>

namespace ov {

class COVSliderCtrl : public QSlider {
public:
    using QSlider::QSlider;

    // The tooltip style: while the user drags the thumb, a tip beside it (above a horizontal
    // slider, left of a vertical one) shows the position.
    void ShowPositionTips();
};

}  // namespace ov
