#include "ui/panes/CSchBtnsWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "platform/fonts/FontSubstitutes.h"

namespace ovui {
namespace {
constexpr int kCloseBox = 14;
}

RecentTab::RecentTab(QWidget* parent) : WidgetWindow({}, "CClosableButton", parent)
{
    resize(CSchBtnsWnd::kTabWidth, CSchBtnsWnd::kTabHeight);
}

void RecentTab::SetStock(const ov::Packet& stock)
{
    stock_.SetText(stock.GetText());
    update();
}

void RecentTab::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(161, 131, 77));
    p.setBrush(QColor(238, 227, 197));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    p.setPen(QColor(50, 50, 50));
    const QRect text = rect().adjusted(5, 0, -kCloseBox - 4, 0);
    const QString name = QString::fromStdU16String(stock_.GetTag("HNAME"));
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(name, Qt::ElideRight, text.width()));
    const QRect box(width() - kCloseBox - 4, (height() - 10) / 2, 10, 10);
    p.setPen(QPen(QColor(120, 100, 70), 1.5));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

void RecentTab::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
        return;
    if (e->position().x() >= width() - kCloseBox - 6) {
        if (onClose)
            onClose(stock_.GetTag("SHCODE"));
    } else if (onClick) {
        onClick(stock_);
    }
}

CSchBtnsWnd::CSchBtnsWnd(CDataHub& hub, QWidget* parent) : WidgetWindow({}, "CSchBtnsWnd", parent), hub_(hub)
{
    resize(350, 120);
    Rebuild();
}

CSchBtnsWnd::~CSchBtnsWnd() = default;  // the tabs are child widgets: they go with the strip

RecentTab* CSchBtnsWnd::TakeButton(const ov::Packet& stock)
{
    RecentTab* tab;
    if (!spares_.empty()) {
        tab = spares_.front();
        spares_.erase(spares_.begin());
    } else {
        tab = new RecentTab(this);
        ++created_;
        tab->onClick = [this](const ov::Packet& s) {
            const ov::Packet stock(s.GetText());  // the tab may be refilled during the call
            if (mainView)
                ovp::Send<UmSelectRecentStock>(mainView, 0, stock);
        };
        // The strip rebuilds after the click has left the tab's handler.
        tab->onClose = [this](const std::u16string& code) {
            hub_.RemoveRecentStock(code);
            QTimer::singleShot(0, this, [this] { Rebuild(); });
        };
        tab->show();
    }
    tab->SetStock(stock);
    return tab;
}

void CSchBtnsWnd::Rebuild()
{
    for (RecentTab* tab : shown_) {
        tab->SetStock(ov::Packet(u"<PKT></PKT>"));
        tab->move(-100, -100);
        spares_.push_back(tab);
    }
    shown_.clear();
    const auto recent = hub_.Recent();  // a snapshot: the hub may change its list meanwhile
    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
        shown_.push_back(TakeButton(**it));
    Layout();
}

void CSchBtnsWnd::Layout()
{
    int x = 9, y = 4;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        shown_[i]->setGeometry(x, y, kTabWidth, kTabHeight);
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
