#pragma once
// The stock-button strip: the member's recently viewed stocks as closable tabs (CClosableButton),
// newest first, three to a row. A tab's click selects its stock at the main view; its close box
// removes the newest recent entry of that code from the hub and tells the main view, which
// rebuilds the strip. Tabs are never destroyed while the strip lives: those not shown wait off
// screen as spares. GUI thread.
#include <memory>
#include <vector>

#include "common/ui/tiles/PastTimeWindows.h"
#include "platform/window/WidgetWindow.h"
#include "ui/panes/PaneHub.h"

namespace ovui {

class CSchBtnsWnd : public ovp::WidgetWindow {
public:
    static constexpr int kTabWidth = 108;
    static constexpr int kTabHeight = 24;

    // `mainView` gets the tabs' UM_SELECT_STOCK and UM_RECENT_STOCKS_CHANGED.
    CSchBtnsWnd(PaneHost link, ovp::Hwnd mainView, QWidget* parent = nullptr);
    ~CSchBtnsWnd() override;

    // The tabs again from the hub's recent list, newest first.
    void Rebuild();
    const std::vector<ov::tiles::CClosableButton*>& Shown() const { return shown_; }
    const std::vector<ov::tiles::CClosableButton*>& Spares() const { return spares_; }
    int Created() const { return created_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ov::tiles::CClosableButton* TakeButton(const ov::Packet& stock);
    void Layout();

    PaneHost link_;
    PaneHub hub_;
    ovp::Hwnd mainView_;
    std::vector<ov::tiles::CClosableButton*> shown_;
    std::vector<ov::tiles::CClosableButton*> spares_;
    int created_ = 0;
};

}  // namespace ovui
