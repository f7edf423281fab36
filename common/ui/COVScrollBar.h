#pragma once
// The product's a scroll bar: the toolkit's own control under the system's class name, so owners use
// it as the plain control and the look comes from the installed visual manager. GUI thread only.
#include <QScrollBar>

namespace ov {

class COVScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
};

}  // namespace ov
