#pragma once
// The product's a slider: the toolkit's own control under the system's class name, so owners use
// it as the plain control and the look comes from the installed visual manager. GUI thread only.
#include <QSlider>

namespace ov {

class COVSliderCtrl : public QSlider {
public:
    using QSlider::QSlider;
};

}  // namespace ov
