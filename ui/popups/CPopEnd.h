#pragma once
// The exit popup: today's profit and loss and rate of return over the farewell picture, the
// check box "API 접속종료" (checked) and the two choices 취소 and 종료. Run with DoModalPacket on a
// packet with PROFIT, PROFITRT, WW 520, HH 370: 1 for exit (APIEND written: 1 checked, 0 not), 2
// for cancel. GUI thread only.
#include <QPixmap>

#include "common/ui/CBasePopWnd.h"

namespace ov {
class COVCheckbox;
}

namespace ovui {

class CPopEnd : public ov::CBasePopWnd {
public:
    static constexpr int kCheckId = 101;
    static inline const QRect kCancelArea{QPoint(173, 254), QPoint(257, 281)};
    static inline const QRect kExitArea{QPoint(263, 254), QPoint(347, 281)};

    CPopEnd();
    bool CreatePopup(const QRect& rect, QWidget* parent, std::string_view name) override;
    ov::COVCheckbox* CheckBox() const { return check_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    QPixmap background_;
    ov::COVCheckbox* check_;
};

}  // namespace ovui
