#pragma once
// The practice window's own top-level frame "오르반트레이더3 QLM - Quick Lesson Mode": the caption
// bar over the view. The main view hands it each registration list (kind 1007 IDX 4) by
// OnQLMResult, after the engine link's registrations were replaced; closing tells the main view
// (UM_QLM_CLOSED). GUI thread.
#include <memory>

#include <QRect>
#include <QTimer>

#include "common/packet/Packet.h"
#include "platform/window/WidgetWindow.h"
#include "ui/training/PracticeHost.h"

namespace ov {
class CMyTitleBar;
}  // namespace ov

namespace ovui::training {

class COV3ChildView;

class COV3Frame : public ovp::WidgetWindow {
public:
    static constexpr int kClientWidth = 1174;
    static constexpr int kClientHeight = 820;
    static constexpr int kBorder = 4;  // the sizing frame's width and height
    static constexpr int kTitleBarId = 10434;
    // While open the list is asked again this often: the engine's quote of a stock just
    // registered comes after its first answer, and every 현재가 moves on.
    static constexpr int kListRefreshMs = 2000;

    explicit COV3Frame(PracticeHost& link);
    ~COV3Frame() override;
    // Opens a frame that deletes itself when closed.
    static COV3Frame* Open(PracticeHost& link);
    // Client size plus the border, centred; a desktop too small gives its width at x 0 and its
    // height less 50 at y 0.
    static QRect FrameRect(const QRect& desktop);

    // A practice result: a registration list (GBN 1007, IDX 4) refreshes the list.
    void OnQLMResult(const ov::Packet& p);

    COV3ChildView& View() const { return *view_; }
    ov::CMyTitleBar& TitleBar() const { return *titleBar_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    PracticeHost& link_;
    std::unique_ptr<ov::CMyTitleBar> titleBar_;
    std::unique_ptr<COV3ChildView> view_;
    bool closedSent_ = false;
    QTimer listRefresh_;
};

}  // namespace ovui::training
