#pragma once
// The name dialog: asks for one line of text. Title TIT and the previous value PV come from the
// caller's packet; OK with text writes it as V and returns 1, an empty edit keeps the dialog open,
// Cancel (or ESC) returns 2 and leaves the packet as it was. It opens centred on the window of its
// parent. Modal only; GUI thread.
#include "common/packet/Packet.h"
#include "platform/window/WidgetWindow.h"

class QLineEdit;
class QPushButton;
class QEventLoop;

namespace ov {

class CDlgNm : public ovp::WidgetWindow {
public:
    static constexpr int kEditId = 1005;
    static constexpr ovp::UINT_PTR kFocusTimer = 1545;

    explicit CDlgNm(QWidget* parent = nullptr);
    ~CDlgNm() override;

    // Runs the dialog on p (the caller's; V is written on OK): 1 OK, 2 Cancel.
    int DoModalPacket(Packet* p);

    QLineEdit* Edit() const { return edit_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void OnOK();
    void End(int result);

    Packet* packet_ = nullptr;
    QLineEdit* edit_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QEventLoop* loop_ = nullptr;
};

}  // namespace ov
