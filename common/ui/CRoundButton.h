#pragma once
// A push or check button drawn as a rounded rectangle (style 0) or a tab (style 1) in the product's
// beige colours; the owner may change every colour, the corner size and the font after building
// it. A click flips nothing by itself: the owner sets the check. GUI thread only.
#include <QColor>
#include <QFont>
#include <QString>

#include "common/ui/OwnerButton.h"

namespace ov {

// Each channel c becomes c + 30 when c <= 224, else 255: the inner bevel of square buttons.
QColor LighterShade(const QColor& c);

class CRoundButton : public OwnerButton {
public:
    CRoundButton(const QString& text, QWidget* parent, ovp::Hwnd owner, int controlId);

    QString Text() const { return text_; }
    // A new caption, drawn at once.
    void SetText(const QString& text);

    int style = 0;
    QColor backColor{238, 227, 197};
    QColor checkedBackColor{217, 198, 158};
    QColor textColor{50, 50, 50};
    QColor checkedTextColor{50, 50, 50};
    QColor borderColor{238, 227, 197};
    QColor checkedBorderColor{161, 131, 77};
    int roundness = 2;
    QFont font;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    // The second press of a double click is no new press: its release clicks nothing, so a
    // double click asks its owner once (a popup the button opens opens once).
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    QString text_;
    bool doubleClick_ = false;  // the release ahead ends a double click
};

}  // namespace ov
