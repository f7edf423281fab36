#pragma once
// The program's message box: a caption with its title, a warning picture, the word-wrapped
// message and "확인" (and "취소" unless the packet's kind is 1). Modal on the caller's packet
// (GBN = button mode, MSG, TIT, WW, HH): 1 for confirm, 2 for cancel or ESC. GUI thread only.
#include <QPixmap>

#include "common/ui/CBasePopWnd.h"

class QPushButton;

namespace ovui {

class CPopMessageBox : public ov::CBasePopWnd {
public:
    static constexpr int kConfirmId = 101;
    static constexpr int kCancelId = 102;
    // The packet kind (button mode) that shows "확인" alone.
    static constexpr ov::PacketKind kConfirmOnly = ov::kind::kConfirmOnly;

    CPopMessageBox();

    // Adds TIT "오르반트레이더V2" and WW 380 / HH 180 when the packet has none, then runs.
    virtual int RunModal(ov::Packet& packet, QWidget* parent);

    void LayoutCaption() override;
    void ApplyPacket(const ov::Packet& p) override;
    QPushButton* ConfirmButton() const { return confirm_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    // Enter presses the button that has the focus, "확인" when none has it.
    void keyPressEvent(QKeyEvent* e) override;

private:
    QPushButton* confirm_;
    QPushButton* cancel_;
    QPixmap warning_;
};

}  // namespace ovui
