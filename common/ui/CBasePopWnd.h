#pragma once
// The base of every popup of the user-interface program: one look (a 23-pixel dark-grey caption
// with a close button at its right end, a one-pixel dark-grey frame, a beige body), one way of
// being configured (a packet with WW, HH, XX, YY, RESIZABLE, AUTOEXIT) and two lives. Modal: the
// caller runs DoModalPacket on its own packet (the popup writes its results there) and gets 1 (OK)
// or 2 (Cancel). Modeless: the popup keeps a copy of the packet and tells the main window when it
// opens and closes (UM_POPUP_OPENED / UM_POPUP_CLOSED, the popup's handle in wParam). Derived
// popups paint their content and call DrawCaption. GUI thread only.
#include <memory>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QRect>

#include "common/packet/Packet.h"
#include "platform/window/WidgetWindow.h"

class QEventLoop;

namespace ov {

class CBitButton;

class CBasePopWnd : public ovp::WidgetWindow {
public:
    static constexpr int kCaptionHeight = 23;
    static constexpr int kExitButtonId = 901454;
    static constexpr int kExitCommand = kExitButtonId & 0xFFFF;  // 49486
    static constexpr ovp::UINT_PTR kAutoExitTimer = 9987;

    // `mainWnd` hears of a modeless popup's opening and closing.
    explicit CBasePopWnd(ovp::Hwnd mainWnd = {});
    ~CBasePopWnd() override;

    // Makes the window a frameless tool popup of `parent` at `rect` with `name` as its title.
    virtual bool CreatePopup(const QRect& rect, QWidget* parent, std::string_view name);
    virtual void LayoutCaption();
    // Placement from the packet: WW x HH (500 each by default) at XX, YY in screen pixels, centred
    // over the parent when both are 0; RESIZABLE; AUTOEXIT seconds start timer 9987. A modeless
    // popup keeps its own copy of the text ('%' as '％'); the caller's packet is not changed.
    virtual void ApplyPacket(const Packet& p);
    // Runs the popup modally on the caller's packet: 1 after EndOK, 2 after EndCancel.
    virtual int DoModalPacket(Packet& p, QWidget* parent, bool keepParentEnabled);
    virtual void EndOK();
    virtual void EndCancel();
    virtual void ClosePopup();
    virtual void DrawCaptionBack(QPainter& painter);
    virtual void DrawCaption(QPainter& painter, const QString& title);
    virtual int IsNotification() const { return kind; }

    // The sizing code of a screen point on a resizable window's border bands of bx x by pixels:
    // HTCLIENT inside, the eight sizing codes on the bands, HTNOWHERE outside.
    static int HitTestResizeBorder(const QRect& window, const QPoint& p, int bx = 3, int by = 3);
    // The window edges a sizing code moves (none for HTCLIENT, HTNOWHERE and other codes).
    static Qt::Edges EdgesOfHitCode(int code);

    Packet* packet = nullptr;  // the caller's (modal) or ownPacket_ (modeless)
    QWidget* parentWindow = nullptr;
    QRect captionRect;
    QRect bodyRect;
    QRect footerRect;
    bool modal = false;
    CBitButton* exitButton = nullptr;
    bool resizable = false;
    QFont titleFont;
    QFont bigTitleFont;
    QColor backColor{201, 192, 172};
    int kind = 0;
    // The command Enter gives (WM_COMMAND to the popup itself), as a dialog's default button
    // takes Enter typed anywhere in it; 0 for none. An edit's Enter comes up here too.
    int defaultCommand = 0;

protected:
    // Timer 9987 of AUTOEXIT: derived popups close themselves here.
    virtual void OnAutoExit() {}
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void childEvent(QChildEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void End(int result);

    ovp::Hwnd mainWnd_;
    std::unique_ptr<Packet> ownPacket_;
    QEventLoop* loop_ = nullptr;
    bool openedPosted_ = false;
};

// The codes HitTestResizeBorder returns (Windows' values).
inline constexpr int HTNOWHERE = 0, HTCLIENT = 1, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13,
                     HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17;

}  // namespace ov
