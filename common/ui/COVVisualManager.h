#pragma once
// The look the user-interface program installs for the toolkit's own controls (spin boxes, date
// fields, scroll bars, sliders, menus): the toolkit's defaults, with the product's 9-point 굴림
// as the application font. Installed once at start-up on the GUI thread.
#include <QProxyStyle>

class QApplication;

namespace ov {

class COVVisualManager : public QProxyStyle {
public:
    COVVisualManager();
    // Makes it the application's style (the application owns it) and sets the default font.
    static COVVisualManager* Install(QApplication& app);
};

}  // namespace ov
