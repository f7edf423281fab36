#pragma once
// The program's main window, titled "오르반트레이더V1.5" (the engine finds the user interface by
// this title). It embeds the main view, owns the relay-server session, takes the engine's packets
// by copy-data and passes them on (8003 to the relay server, 1007 to the view, the rest to the
// engine's answers), keeps the list of open modeless popups, and runs the timers that start the
// workers, connect the relay session, attach the engine, refresh the balance, put a new launcher
// copy in place and supervise the live-broadcast program. Closing reports STOP (8006) to the
// relay server, asks, and with the user's consent closes the engine too, waiting a bounded time.
//
// Threads: a widget of the GUI thread. SendToRelay may be called from any thread (off the GUI
// thread the packet is posted to the frame whole). The engine attach, which may wait up to 31
// one-second pauses for the engine to come up, runs on a thread of its own so the window stays
// live; it tells the GUI thread by posting.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <QPoint>
#include <QPointer>
#include <vector>

#include "common/packet/PacketKind.h"
#include "platform/window/WidgetWindow.h"

namespace ov {
class CMyQueue;
template <class Ch>
class BasicPacket;
using Packet = BasicPacket<char16_t>;
}  // namespace ov

namespace ovui {

class AppRelayHost;
class CChildView;
class CLiveLink;
class COV2App;
class CPopAlarm;
class CRelaySession;
class RelayDispatch;

class CMainFrame : public ovp::WidgetWindow {
public:
    enum TimerId : ovp::UINT_PTR {
        kStartWorkers = 11000,
        kAttachEngine = 11003,
        kLauncherCopy = 11004,
        kBalanceDelay = 11005,
        kBalanceRefresh = 11006,
        kLiveSupervision = 11007,
        // The end of a move or size of the frame: one 2148 to the live-broadcast program per
        // move, however many move events the drag made.
        kLiveFrameMoved = 11008,
    };
    static constexpr int kClientWidth = 1274;
    static constexpr int kClientHeight = 920;
    // The engine's packet pieces are put back together up to this many bytes; a packet that
    // would pass it is dropped (and the bytes behind it up to its end), the next one arrives.
    static constexpr std::size_t kCopyQueueCapacity = 81960;

    explicit CMainFrame(COV2App& app);
    ~CMainFrame() override;

    // Creation: the view, the title, the first timers, the publication under the title.
    bool CreateFrame();
    void CentreAndRaise();
    CChildView& View() { return *view_; }

    // Sends a packet on the relay socket (any thread); false when there is none.
    bool SendToRelay(const ov::Packet& packet);
    bool RelayConnected() const;
    // The notification popup for a packet (the view's UM_NOTIFY); 1 when an open one took it.
    int ShowAlarm(const ov::Packet& packet);
    // A system notice, always in a notification popup of its own.
    void ShowSystemAlarm(const ov::Packet& packet);
    // The notification popups open now, oldest first.
    std::vector<QWidget*> OpenAlarms() const;
    const std::vector<ovp::Hwnd>& Popups() const { return popups_; }
    ovp::Hwnd DropdownWindow() const { return dropdown_; }

    // The frame's size for a screen: 1,274 x 920 plus the borders, or what the screen leaves.
    static QSize FrameSizeFor(QSize screen, QSize border);

    // Copy-data intake (public for tests that drive the frame in process).
    ovp::LRESULT OnCopyData(ovp::Hwnd sender, const ovp::COPYDATASTRUCT& cd);
    // One piece of the engine's packet text (2027, already checked to come from the engine): held
    // until its packet is whole, then that packet goes on (public for in-process tests).
    void OnEnginePiece(std::string_view bytes);
    // The sizing code of a point on the frame's border bands (frame coordinates; HTCLIENT inside).
    int HitTestBorder(const QPoint& p) const;
    // The view's place inside the border.
    QRect ClientRect() const;
    // How often the frame told the live-broadcast program that it moved or was hovered.
    int FrameMovedNotices() const { return frameMovedNotices_; }
    // The window of the live-broadcast program this frame started, when it runs.
    ovp::Hwnd LiveProgramWindow() const;
    // With the consent "Y" and the live program gone, it is started again, not broadcasting (the
    // supervision and the view's start check); true when it was started.
    bool RestartLiveProgramIfGone();
    // The broadcast ends (the stop button, 8004 STOP): the program this frame started is ended,
    // the frame no longer topmost, the normal layout back, 8006 STOP sent.
    void StopBroadcast();
    // One whole packet of the engine: 8003 to the relay server, 1007 to the view, the rest to the
    // engine link's queue (public for in-process tests).
    void OnEnginePacket(std::unique_ptr<ov::Packet> packet);
    // A packet of the relay socket, routed to its receivers (public for in-process tests); a
    // broadcast request (8004) is posted to the frame and handled when the read has returned.
    void OnRelayPacket(std::unique_ptr<ov::Packet> packet);
    // The exit popup's packet from the engine link's totals: PROFIT, PROFITRT, WW 520, HH 370.
    ov::Packet ExitPacket() const;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void closeEvent(QCloseEvent* e) override;
    // While a drop list is open, a button press on any other window or the frame's deactivation
    // closes it (UM_CLOSE_DROPDOWN, cancel).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    // The border: painted dark, its bands size the frame with the system's sizing cursors.
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;
    bool event(QEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    // Routes a relay packet now (OnRelayPacket, or the posted 8004).
    void DeliverRelayPacket(std::unique_ptr<ov::Packet> packet);
    class RelayTargets;
    void OnTimer(ovp::UINT_PTR id);
    void ConnectRelay();
    // Puts the log strip in its pane; its marked lines go out on the relay socket.
    void InstallLogStrip();
    void StartAttach();
    void OnEngineAnswer(std::unique_ptr<ov::Packet> packet);
    // The broadcast values the dispatch keeps, copied to the application's.
    void SyncLiveState();
    // The live program ended, the live layout and the topmost state with it.
    void EndLiveProgram();
    // The balance pane and order-entry container the engine link's answers reach, when built.
    void WireLinkTargets();
    // 8006 STOP for the member's broadcast event, on the relay socket.
    void SendStop();
    void ForwardRelayText(std::u16string text);
    void TellLiveProgram(ovp::WPARAM code);
    void TellLiveProgramMovedSoon();
    bool FromEngine(ovp::Hwnd sender) const;
    void CloseEngineBounded();
    // A new notification popup for the packet; `owner` null: owned by nobody (system notices).
    CPopAlarm& NewAlarm(const ov::Packet& packet, QWidget* owner);

    COV2App& app_;
    CChildView* view_ = nullptr;               // a child widget: destroyed with the frame
    std::unique_ptr<AppRelayHost> relayHost_;  // the relay session's host
    std::unique_ptr<CRelaySession> relay_;
    std::unique_ptr<CLiveLink> liveProgram_;
    std::unique_ptr<RelayTargets> relayTargets_;
    std::unique_ptr<RelayDispatch> dispatch_;
    ov::PacketKind delivering_{};  // the kind of the relay packet being routed
    std::unique_ptr<ov::CMyQueue> copyQueue_;
    std::string relayPiece_;  // a 2144 text the engine sent in more than one piece
    std::vector<ovp::Hwnd> popups_;
    std::vector<QPointer<QWidget>> alarms_;  // the notification popups made, newest last
    ovp::Hwnd dropdown_{};
    std::pair<quint64, QPoint> lastPress_{~quint64(0), {}};
    std::thread attach_;
    std::atomic<bool> attaching_{false};
    bool closing_ = false;
    bool closingEngine_ = false;  // the engine is being closed with the program (a wait that paints)
    int frameMovedNotices_ = 0;
    ovp::UINT showMessage_ = 0;  // a launcher started meanwhile asks the frame to the front
};

}  // namespace ovui
