#pragma once
// The stock-button strip: the member's recently viewed stocks as closable tabs, newest first,
// three to a row. A click on a tab sends the main view UM_SELECT_STOCK with the tab's own copy of
// the stock; its close box removes the newest recent entry of that code from the hub
// and rebuilds the strip. Tabs are kept as spares off screen when not shown. GUI thread.
#include <memory>
#include <vector>

#include "common/link/WindowMessages.h"
#include "common/packet/Packet.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/WidgetWindow.h"
#include "ui/core/hub/CDataHub.h"

namespace ovui {

// What a tab sends the main view (the main view's own declaration of the message): the tab's
// copy of the stock packet, lent for the call.
using UmSelectRecentStock = ovp::BorrowedMessage<ov::link::UM_SELECT_STOCK, const ov::Packet>;

// One tab: the stock's name and a close box at its right end. 108 x 24.
class RecentTab : public ovp::WidgetWindow {
public:
    explicit RecentTab(QWidget* parent);
    void SetStock(const ov::Packet& stock);
    const ov::Packet& Stock() const { return stock_; }

    std::function<void(const ov::Packet&)> onClick;
    std::function<void(const std::u16string& code)> onClose;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    ov::Packet stock_{u"<PKT></PKT>"};
};

class CSchBtnsWnd : public ovp::WidgetWindow {
public:
    static constexpr int kTabWidth = 108;
    static constexpr int kTabHeight = 24;

    CSchBtnsWnd(CDataHub& hub, QWidget* parent = nullptr);
    ~CSchBtnsWnd() override;

    // Where clicks on a tab go (the main view).
    ovp::Hwnd mainView{};

    void Rebuild();
    const std::vector<RecentTab*>& Shown() const { return shown_; }
    const std::vector<RecentTab*>& Spares() const { return spares_; }
    int Created() const { return created_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    RecentTab* TakeButton(const ov::Packet& stock);
    void Layout();

    CDataHub& hub_;
    std::vector<RecentTab*> shown_;
    std::vector<RecentTab*> spares_;
    int created_ = 0;
};

}  // namespace ovui
