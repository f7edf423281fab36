#pragma once
// A check box (style 0) or radio button (style 1) with a fixed 3D box in the system's classic
// greys, its own background and text colours and the 9-point 굴림 font. A click checks it (a check
// box flips, a radio button only turns on) and tells the owner (WM_COMMAND with the id). GUI
// thread only.
#include <QColor>
#include <QFont>
#include <QString>

#include "common/ui/OwnerButton.h"

namespace ov {

class COVCheckbox : public OwnerButton {
public:
    COVCheckbox(const QString& text, QWidget* parent, ovp::Hwnd owner, int controlId);

    QString Text() const { return text_; }

    QColor backColor{255, 255, 255};
    QColor textColor{0, 0, 0};
    QFont font;
    int style = 0;

protected:
    void paintEvent(QPaintEvent*) override;
    void Click() override;
    // Space only: Enter belongs to the dialog's default button, not to a check box.
    bool ClickedBy(const QKeyEvent& e) const override { return e.key() == Qt::Key_Space; }

private:
    QString text_;
};

}  // namespace ov
