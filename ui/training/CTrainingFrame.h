#pragma once
// The training back-test's own top-level frame: the caption bar, the top bar and the training
// window as its body. It passes the main view's 6501 day-list replies to the body and the top
// bar, the top bar's requests to the relay server (none while the body is busy) and its switches
// and tools to the body. A reply is handed on only when it answers the request last sent through
// the frame (a late or stray reply replaces nothing). Closing tells the main view. GUI thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QRect>

#include "common/packet/Packet.h"
#include "platform/window/WidgetWindow.h"
#include "ui/training/TrainingBody.h"
#include "ui/training/TrainingHost.h"

namespace ov {
class CMyTitleBar;
}  // namespace ov

namespace ovui::training {

class CTrainingTopBar;

class CTrainingFrame : public ovp::WidgetWindow {
public:
    static constexpr int kClientWidth = 1087;
    static constexpr int kClientHeight = 700;
    static constexpr int kBorder = 4;  // the sizing frame's width and height
    static constexpr int kTitleBarId = 10434;
    static constexpr int kTopBarId = 10435;
    // Makes the body as a child of the frame; null: the training window (CTrainingWnd).
    using BodyFactory = std::function<std::unique_ptr<TrainingBody>(QWidget* parent)>;

    explicit CTrainingFrame(TrainingHost& link, const BodyFactory& makeBody = {});
    ~CTrainingFrame() override;
    // Opens a frame that deletes itself when closed.
    static CTrainingFrame* Open(TrainingHost& link, const BodyFactory& makeBody = {});

    // Where the frame goes on a desktop: the client size plus the border, centred; a desktop too
    // narrow gives its full width at x 0, one too low its height less 50 at y 0.
    static QRect FrameRect(const QRect& desktop);

    CTrainingTopBar& TopBar() const { return *topBar_; }
    TrainingBody& Body() const { return *body_; }
    ov::CMyTitleBar& TitleBar() const { return *titleBar_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    void OnDayListReply(const ov::Packet& reply);
    void OnCommand(const ov::Packet& p);
    void OnSendServer(const ov::Packet& p);
    // Sends a day-list request and remembers it as the one whose reply is awaited.
    void SendRequest(const ov::Packet& p);

    struct Pending {
        bool random = false;
        std::u16string code;
    };

    TrainingHost& link_;
    std::unique_ptr<ov::CMyTitleBar> titleBar_;
    std::unique_ptr<CTrainingTopBar> topBar_;
    std::unique_ptr<TrainingBody> body_;
    std::optional<Pending> pending_;
    bool closedSent_ = false;
};

}  // namespace ovui::training
