#pragma once
// The replay player's top-level window "역상플레이": the player as its view, 1274 x 834 of client
// area centred on the desktop (the desktop's size when smaller). It hands UM_SELECT_STOCK and
// UM_PACKET to the player (coming to the front on a stock) and tells the main view when it
// closes. GUI thread.
#include "platform/window/WidgetWindow.h"
#include "ui/training/CPlayerWnd.h"

namespace ovui::training {

class CPlayFrame : public ovp::WidgetWindow {
public:
    static constexpr int kClientWidth = 1274, kClientHeight = 834;

    // `view`: the main view, told UM_PLAYER_CLOSED on close (none: nobody).
    CPlayFrame(PlayerHost& host, ovp::Hwnd view, QWidget* parent = nullptr);
    CPlayerWnd& Player() { return *player_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override;
    void closeEvent(QCloseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    ovp::Hwnd view_;
    CPlayerWnd* player_;
};

}  // namespace ovui::training
