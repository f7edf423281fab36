/*
 * Searches the listed stocks by market, initial letter or typed name and leaves the chosen code in
 * the caller's packet. Applying a packet starts a timer, whose handler fetches the stocks and
 * fills the list. From then on buttons, keys and clicks change universe_ first, and FillList or
 * ShowSelection copies its state into the table, so row r of the table is row r of universe_.
 * Choose writes SHCODE and ends the popup with OK. showing_ marks the times when the code itself
 * is changing the table.
 */
#include "ui/popups/CPopSch.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QTableWidget>

#include "common/packet/PacketTags.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"

namespace ovui {
namespace {

constexpr int kWidth = 250;
constexpr int kHeight = 420;
const QColor kFrame(161, 131, 77);
const QRect kPanel(QPoint(5, 30), QPoint(245, 415));

// The initial letters of buttons 3511-3526, in order.
constexpr const char16_t* kLetters[] = {u"가", u"나", u"다", u"라", u"마", u"바", u"사", u"아",
                                        u"자", u"차", u"카", u"타", u"파", u"하", u"A",  u"9"};

}  // namespace

CPopSch::CPopSch(StockSource stocks)
    : stocks_(std::move(stocks)),
      universe_({.caseSensitive = true, .multiSelect = false, .unselectBeforeMove = false, .refillOnSameMarket = true}),
      font_(ovp::FaceFont(QStringLiteral("굴림"), 9))
{
    // The id is also stored as the object name, which is how Button() finds a button again.
    auto addButton = [this](int id, const QString& text, const QRect& r) {
        auto* b = new ov::CRoundButton(text, this, handle(), id);
        b->setGeometry(r);
        b->font = font_;
        b->setObjectName(QString::number(id));
        buttons_.push_back(b);
        return b;
    };
    const char16_t* markets[] = {u"전체", u"코스피", u"코스닥"};
    // The loop index is the market number that universe_ uses, so the order of the texts matters.
    // A QRect from two points includes both, so each button is 81 pixels wide and shares one
    // column with the next: the first ends at x 85, where the second starts.
    for (int i = 0; i < 3; ++i)
        addButton(kAll + i, QString::fromUtf16(markets[i]), QRect(QPoint(5 + 80 * i, 30), QPoint(85 + 80 * i, 53)));
    Button(kAll)->SetCheck(true);

    name_ = new ov::COVEdit(this);
    name_->setObjectName(QString::number(kName));
    name_->setFont(font_);
    name_->setFrame(true);
    name_->setGeometry(QRect(QPoint(62, 56), QPoint(184, 76)));

    for (int i = 0; i < 16; ++i) {
        // Two rows of eight: index 9 is row 1, column 1, at x 39 and y 111.
        const int row = i / 8, col = i % 8;
        addButton(kFirstLetter + i, QString::fromUtf16(kLetters[i]), QRect(12 + 27 * col, 91 + 20 * row, 25, 19));
    }

    list_ = new QTableWidget(0, 2, this);
    list_->setObjectName(QString::number(kList));
    list_->setFont(font_);
    list_->setGeometry(QRect(QPoint(6, 136), QPoint(244, 414)));
    list_->setHorizontalHeaderLabels({QStringLiteral("종목명"), QStringLiteral("종목코드")});
    list_->setColumnWidth(0, 126);
    list_->setColumnWidth(1, 80);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(18);
    list_->horizontalHeader()->setFont(font_);
    list_->setShowGrid(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setTabKeyNavigation(false);
    // A row the user clicks becomes the current one.
    QObject::connect(list_, &QTableWidget::cellPressed, list_, [this](int row, int) {
        // Presses are ignored while the table is being filled or selected from code.
        if (!showing_) {
            universe_.Select(row);
            ShowSelection();
        }
    });
    QObject::connect(list_, &QTableWidget::cellDoubleClicked, list_, [this](int row, int) {
        // Selected again so that Choose takes the row that was double-clicked, whatever was
        // current before.
        universe_.Select(row);
        ShowSelection();
        Choose();
    });
}

ov::CRoundButton* CPopSch::Button(int id) const
{
    // Gives null for an id that no button carries.
    for (ov::CRoundButton* b : buttons_)
        if (b->objectName().toInt() == id)
            return b;
    return nullptr;
}

bool CPopSch::CreatePopup(const QRect& rect, QWidget* parent, std::string_view name)
{
    const bool made = CBasePopWnd::CreatePopup(rect, parent, name);
    name_->setFocus();
    return made;
}

void CPopSch::ApplyPacket(const ov::Packet& p)
{
    // Always its own size, whatever the caller asked for.
    if (packet) {
        packet->SetTagInt64(ov::tag::WW, kWidth);
        packet->SetTagInt64(ov::tag::HH, kHeight);
    }
    // The held packet is passed on when there is one, so the base sees the size just written to
    // it.
    CBasePopWnd::ApplyPacket(packet ? *packet : p);
    name_->setFocus();
    // The stocks are fetched half a second later by the timer's handler, so this call returns
    // without waiting for them. Until then the popup has no rows from this fill.
    SetTimer(kFillTimer, 500);
}

void CPopSch::FillList()
{
    universe_.Fill();
    // The check marks follow the market universe_ reports rather than the button pressed, so the
    // three stay exclusive.
    for (int i = 0; i < 3; ++i)
        Button(kAll + i)->SetCheck(universe_.Market() == i);
    showing_ = true;
    list_->clearContents();
    list_->setRowCount(universe_.RowCount());
    for (int r = 0; r < universe_.RowCount(); ++r) {
        list_->setItem(r, 0, new QTableWidgetItem(ovp::ToQString(universe_.Name(r))));
        list_->setItem(r, 1, new QTableWidgetItem(ovp::ToQString(universe_.Row(r).GetTag(ov::tag::SHCODE))));
    }
    showing_ = false;
}

void CPopSch::ShowSelection()
{
    showing_ = true;
    list_->clearSelection();
    const int current = universe_.Current();
    // A negative index means no current row, and the table is then left without a selection.
    if (current >= 0) {
        list_->selectRow(current);
        list_->scrollToItem(list_->item(current, 0));
    }
    list_->viewport()->update();
    showing_ = false;
}

void CPopSch::Command(int id)
{
    if (id >= kAll && id <= kKosdaq) {
        // The distance from kAll is the market number: kAll gives 0, kAll + 2 gives 2.
        universe_.ChooseMarket(id - kAll);
        FillList();
    } else if (id == kLastLetter) {
        // "9" goes to the first row rather than searching.
        universe_.MakeCurrent(0);
        ShowSelection();
    } else if (id >= kFirstLetter && id < kLastLetter) {
        // Id 3513 is index 2 of the letters, "다". When Letter returns false the selection shown is
        // left as it is.
        if (universe_.Letter(kLetters[id - kFirstLetter]))
            ShowSelection();
    }
}

void CPopSch::Choose()
{
    const auto stock = universe_.CurrentStock();
    // With no current stock, or no packet to write to, the popup stays open.
    if (!stock || !packet)
        return;
    const std::u16string code = stock->GetTag(ov::tag::SHCODE);
    // A stock without a code leaves the packet's SHCODE untouched, and the popup still ends with
    // OK.
    if (!code.empty())
        packet->SetFreeTag(ov::tag::SHCODE, code);
    EndOK();
}

ovp::LRESULT CPopSch::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ovp::WM_TIMER && wParam == kFillTimer) {
        // Stopped at once, so each start of the timer gives one fill. A null stock source gives an
        // empty list.
        KillTimer(kFillTimer);
        universe_.SetStocks(stocks_ ? stocks_() : std::vector<StockUniverse::StockPtr>{});
        FillList();
        return 0;
    }
    if (msg == ov::WM_COMMAND) {
        const int id = static_cast<int>(wParam & 0xFFFF);
        // An id in this range for which Command has no case is still consumed; ids outside it go
        // to the base.
        if (id >= kAll && id <= kLastLetter) {
            Command(id);
            return 0;
        }
    }
    return CBasePopWnd::WindowProc(msg, wParam, lParam);
}

bool CPopSch::OnKey(QObject* watched, QEvent* event)
{
    // Callers must pass key events only, as the cast is unchecked. Moves happen on the press,
    // while Enter and the name search wait for the release, when the edit already holds the typed
    // letter.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (event->type() == QEvent::KeyPress) {
        const auto move = StockUniverse::MoveOfKey(key);
        if (!move)
            return false;
        if (universe_.Step(*move)) {
            ShowSelection();
            // The row the keys reach is the focused one: the name edit shows it, all selected.
            name_->setText(ovp::ToQString(universe_.Name(universe_.Current())));
            name_->selectAll();
        }
        // Consumed even when the step changes nothing, so the focused control does not act on the
        // key as well.
        return true;
    }
    if (event->type() != QEvent::KeyRelease)
        return false;
    if (StockUniverse::IsEnterKey(key)) {
        Choose();
        return true;
    }
    // Swallowed here because the move has just put a name into the edit, and the search below
    // would otherwise run on it.
    if (StockUniverse::IsNavigationKey(key))
        return true;
    if (watched == name_ && !name_->text().isEmpty() && universe_.Search(name_->text().toStdU16String()))
        ShowSelection();
    return false;
}

bool CPopSch::eventFilter(QObject* watched, QEvent* event)
{
    // The popup's own key events are left to the two handlers below; taking them here too would
    // run OnKey twice for one key.
    if (watched != this && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        OnKey(watched, event))
        return true;
    return CBasePopWnd::eventFilter(watched, event);
}

void CPopSch::keyPressEvent(QKeyEvent* e)
{
    // Not the base's keys: ESC leaves this popup open and the base's shortcuts do not apply.
    if (!OnKey(this, e))
        WidgetWindow::keyPressEvent(e);
}

void CPopSch::keyReleaseEvent(QKeyEvent* e)
{
    // Needed beside the press handler, since Enter acts on the release.
    if (!OnKey(this, e))
        WidgetWindow::keyReleaseEvent(e);
}

void CPopSch::paintEvent(QPaintEvent* e)
{
    CBasePopWnd::paintEvent(e);
    QPainter p(this);
    DrawCaption(p, QStringLiteral("종목검색"));
    p.setPen(kFrame);
    p.setBrush(Qt::NoBrush);
    // drawRect paints one pixel beyond the given width and height, hence the adjustment. The
    // outline lands on x 5 and 245 and on y 415, just outside the list, which spans x 6 to 244 and
    // ends at y 414.
    p.drawRect(kPanel.adjusted(0, 0, -1, -1));
}

}  // namespace ovui
