#pragma once
// A small check square: a 1-pixel dark outline filled with the button face colour, and a white
// tick while checked. A click flips the check and tells the owner (WM_COMMAND with the id). GUI
// thread only.
#include <QColor>

#include "common/ui/OwnerButton.h"

namespace ov {

class CMAButton : public OwnerButton {
public:
    CMAButton(QWidget* parent, ovp::Hwnd owner, int controlId);

    QColor faceColor{240, 240, 240};

protected:
    void paintEvent(QPaintEvent*) override;
    void Click() override;
};

}  // namespace ov
