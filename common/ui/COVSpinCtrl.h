#pragma once
// The product's a spin box: the toolkit's own control under the system's class name, so owners use
// it as the plain control and the look comes from the installed visual manager. GUI thread only.
#include <QSpinBox>

namespace ov {

class COVSpinCtrl : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
};

}  // namespace ov
