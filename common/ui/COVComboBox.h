#pragma once
// The skinned drop-down list: a white field with a 1-pixel frame in the owner's colour, the
// 18 x 18 arrow bitmap (326) at the right, and the selected item's text in the 9-point 굴림 font,
// cut with an ellipsis. GUI thread only.
#include <QColor>
#include <QFont>
#include <QPixmap>

#include "common/ui/COVCombo.h"

namespace ov {

class COVComboBox : public COVCombo {
public:
    explicit COVComboBox(QWidget* parent = nullptr);

    // Selects the item and repaints at once; the index selected, or -1 when there is no such item.
    int SetCurSelRedraw(int index);
    // The control's font (the owner makes it); the selected text is drawn in 9-point 굴림.
    void SetControlFont(const QFont& f);

    QColor frameColor{128, 128, 128};

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap arrow_;
    QFont textFont_;
};

}  // namespace ov
