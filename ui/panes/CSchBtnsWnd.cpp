/*
 * Shows the hub's recent stocks as a grid of tabs and recycles the tab widgets. Rebuild retires
 * the shown tabs to spares_, then TakeButton hands those out before it makes new ones, so created_
 * grows only when a list is longer than any before it.
 */
#include "ui/panes/CSchBtnsWnd.h"

#include <QPainter>

namespace ovui {

CSchBtnsWnd::CSchBtnsWnd(PaneHost link, ovp::Hwnd mainView, QWidget* parent)
    : WidgetWindow({}, "CSchBtnsWnd", parent), link_(std::move(link)), hub_(link_), mainView_(mainView)
{
    resize(350, 120);
    Rebuild();
}

CSchBtnsWnd::~CSchBtnsWnd() = default;  // the tabs are child widgets: they go with the strip

ov::tiles::CClosableButton* CSchBtnsWnd::TakeButton(const ov::Packet& stock)
{
    ov::tiles::CClosableButton* tab;
    if (!spares_.empty()) {
        tab = spares_.front();
        spares_.erase(spares_.begin());
    } else {
        tab = new ov::tiles::CClosableButton(hub_, mainView_, this);
        tab->setGeometry(0, 0, kTabWidth, kTabHeight);
        tab->show();
        ++created_;
    }
    tab->SetStock(&stock);
    return tab;
}

void CSchBtnsWnd::Rebuild()
{
    for (auto* tab : shown_) {
        tab->SetStock(nullptr);  // emptied and moved off screen
        spares_.push_back(tab);
    }
    shown_.clear();
    const auto recent = link_.hub.Recent();  // a snapshot: the hub may change its list meanwhile
    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
        shown_.push_back(TakeButton(**it));
    // Tabs taken from the spares were moved off screen when emptied, so each rebuild must place
    // them again.
    Layout();
}

void CSchBtnsWnd::Layout()
{
    int x = 9, y = 4;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        shown_[i]->setGeometry(x, y, kTabWidth, kTabHeight);
        // The third tab of a row wraps: index 2 stands at (233, 4), index 3 at (9, 34), index 4 at
        // (121, 34).
        if (i % 3 == 2) {
            x = 9;
            y += 30;
        } else {
            x += 112;
        }
    }
}

void CSchBtnsWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(221, 221, 223));
    p.setPen(QColor(134, 134, 134));
    p.drawLine(0, 0, width() - 1, 0);
}

}  // namespace ovui
