#pragma once
// The replay player's top-level window "역상플레이": a borderless frame with the program's own
// title bar across its top and the player as its view below, 1274 x 834 inside its sizing frame,
// centred on the desktop (the desktop's size when smaller). It hands UM_SELECT_STOCK and
// UM_PACKET to the player (coming to the front on a stock) and tells the main view when it
// closes. GUI thread.
#include <memory>

#include "platform/window/WidgetWindow.h"
#include "ui/training/CPlayerWnd.h"

namespace ov {
class CMyTitleBar;
}

namespace ovui::training {

class CPlayFrame : public ovp::WidgetWindow {
public:
    static constexpr int kClientWidth = 1274, kClientHeight = 834;
    static constexpr int kTitleBarId = 10434;

    // `view`: the main view, told UM_PLAYER_CLOSED on close (none: nobody).
    CPlayFrame(PlayerHost& host, ovp::Hwnd view, QWidget* parent = nullptr);
    ~CPlayFrame() override;
    CPlayerWnd& Player() { return *player_; }
    ov::CMyTitleBar& TitleBar() { return *titleBar_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override;
    void closeEvent(QCloseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    int HitTestBorder(const QPoint& p) const;

    ovp::Hwnd view_;
    std::unique_ptr<ov::CMyTitleBar> titleBar_;
    CPlayerWnd* player_;
};

}  // namespace ovui::training
