#include "common/ui/tiles/PastTimeWindows.h"

#include <QMouseEvent>
#include <QPainter>

#include "common/packet/PacketTags.h"
#include "common/ui/CommonResources.h"
#include "common/ui/ControlMessages.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"

namespace ov::tiles {

// --- COVTime ------------------------------------------------------------------------------------

COVTime::COVTime(PastTimeHub& hub, QWidget* parent) : ovp::WidgetWindow({}, "COVTime", parent), hub_(hub)
{
    // The date box and the minute list take the picker's font as they are made: set after, it
    // would lay them out again and make the box's drop list at once.
    setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    dates_ = new COVCombo(this);
    minutes_ = new QListWidget(this);
    connect(dates_, &QComboBox::currentIndexChanged, this, [this](int) { OnDateChange(); });
    connect(minutes_, &QListWidget::currentRowChanged, this, [this](int) { OnTimeChange(); });
}

void COVTime::FillDates()
{
    const QString today = QString::number(hub_.TradingDate());
    const std::vector<std::u16string> dates = hub_.TradingDates();
    QSignalBlocker block(dates_);
    if (dates_->findText(today, Qt::MatchExactly) < 0) {
        dates_->clear();
        for (const std::u16string& d : dates)
            dates_->addItem(ovp::ToQString(d));
    }
    // The kept date is looked for among the combo's items (kept when today's date was there).
    std::vector<std::u16string> items;
    for (int i = 0; i < dates_->count(); ++i)
        items.push_back(dates_->itemText(i).toStdU16String());
    selectedDate = KeptDate(items, selectedDate);
    dates_->setCurrentIndex(std::max(0, dates_->findText(ovp::ToQString(selectedDate), Qt::MatchExactly)));
    if (hub_.Category() == category::kCurrent)
        OnDateChange();
}

void COVTime::OnDateChange()
{
    QSignalBlocker block(minutes_);
    minutes_->clear();
    const std::u16string d = dates_->currentText().toStdU16String();
    selectedDate = d;
    for (const std::u16string& m :
         MinuteList(dates_->currentText().toInt(), hub_.TradingDate(), hub_.ServerDate(), hub_.ServerHhmm()))
        minutes_->addItem(ovp::ToQString(m));
}

void COVTime::OnTimeChange()
{
    const QListWidgetItem* item = minutes_->currentItem();
    if (!item)
        return;
    const std::u16string d = dates_->currentText().toStdU16String();
    std::u16string m = item->text().toStdU16String();
    std::erase(m, u':');
    if (m.empty())
        return;
    // The request asks for the stocks of the category shown before the past-time one. A second
    // minute chosen before the answer to the first (arrow keys in the list) finds the past-time
    // category current and empty: the codes kept from the last other category are asked again.
    const bool wasPastTime = hub_.Category() == category::kPastTime;
    std::u16string codes = hub_.ResetCategory(category::kPastTime);
    if (!wasPastTime)
        requestCodes_ = std::move(codes);
    const Packet request = PastTimeRequest(requestCodes_, hub_.Market(), hub_.Check(), d, m);
    hub_.SetPastTime(d + m + u"00");
    hub_.SendToRelay(request);
}

void COVTime::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(218, 218, 218));
}

void COVTime::resizeEvent(QResizeEvent*)
{
    const QRect r = rect().adjusted(5, 5, -5, -5);
    // The date combo is made over the whole rectangle: its field at the top, the rest its list.
    dates_->Create(r);
    minutes_->setGeometry(r.adjusted(0, 25, 0, 0));
}

// --- CClosableButton ----------------------------------------------------------------------------

CClosableButton::CClosableButton(PastTimeHub& hub, ovp::Hwnd mainView, QWidget* parent)
    : ovp::WidgetWindow({}, "CClosableButton", parent), hub_(hub), mainView_(mainView),
      close_(new CBitButton(this, handle(), kCloseId))
{
    close_->LoadFaceBitmap(IDB_TAB_CLOSE);
}

void CClosableButton::SetStock(const Packet* stock)
{
    if (stock) {
        stock_ = Packet(stock->GetText());
        update();
        return;
    }
    stock_ = Packet(std::u16string_view(u"<PKT></PKT>"));
    move(-100, -100);
}

void CClosableButton::resizeEvent(QResizeEvent*)
{
    // The close box: (W - 19, 2) to (W - 2, H - 2).
    close_->move(width() - 19 + (17 - close_->faceWidth) / 2, 2 + (height() - 4 - close_->faceHeight) / 2);
}

void CClosableButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(245, 246, 247));
    p.setPen(QColor(159, 159, 159));
    p.setBrush(QColor(237, 237, 237));
    p.drawRoundedRect(QRect(QPoint(1, 1), QPoint(width() - 1, height() - 2)), 1, 1);
    const std::u16string& name = stock_.GetTag(ov::tag::HNAME);
    if (name.empty())
        return;
    const QRect text(QPoint(7, 3), QPoint(width() - 19 - 2, height() - 4));
    p.fillRect(text, QColor(237, 237, 237));
    p.setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    p.setPen(Qt::black);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(ovp::ToQString(name), Qt::ElideRight, text.width()));
}

void CClosableButton::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || at.x() >= width() - 20)
        return;
    if (auto master = hub_.FindStock(stock_.GetTag(ov::tag::SHCODE)))
        ovp::Post<grid::UmSelectStock>(mainView_, 0,
                                       std::make_unique<grid::GridMessage>(grid::GridMessage{master, nullptr, 0}));
}

ovp::LRESULT CClosableButton::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .OnValue(ov::WM_COMMAND,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     if (id != kCloseId)
                         return;
                     hub_.RemoveRecentStock(stock_.GetTag(ov::tag::SHCODE));
                     ovp::Post<UmRecentStocksChanged>(mainView_, 0, 0);
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

}  // namespace ov::tiles
