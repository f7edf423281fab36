#include "common/ui/picker/CStkWnd.h"

#include <QKeyEvent>

#include "platform/fonts/FontSubstitutes.h"

namespace ov::picker {

namespace {

QString Q(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::optional<NavKey> Nav(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return NavKey::Up;
    case Qt::Key_Down:
        return NavKey::Down;
    case Qt::Key_PageUp:
        return NavKey::PageUp;
    case Qt::Key_PageDown:
        return NavKey::PageDown;
    case Qt::Key_Home:
        return NavKey::Home;
    case Qt::Key_End:
        return NavKey::End;
    default:
        return std::nullopt;
    }
}

}  // namespace

CStkWnd::CStkWnd(ovp::Hwnd owner, ovp::Hwnd mainWindow, QWidget* parent)
    : ovp::WidgetWindow({}, "CStkWnd", parent), owner_(owner), main_(mainWindow), edit_(new QLineEdit(this)),
      search_(new QToolButton(this)), drop_(new QToolButton(this)), list_(std::make_unique<QListWidget>())
{
    setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    edit_->installEventFilter(this);
    // Latin letters are typed upper-case.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString up = Q(UpperLatin(t.toStdU16String()));
        if (up != t) {
            const int pos = edit_->cursorPosition();
            edit_->setText(up);
            edit_->setCursorPosition(pos);
        }
    });
    search_->setText(QStringLiteral("SCH"));
    drop_->setText(QStringLiteral("DN"));
    connect(search_, &QToolButton::clicked, this, [this] { ovp::Send<UmOpenStockSearch>(owner_, 0, 0); });
    connect(drop_, &QToolButton::clicked, this, [this] { OnDropButton(); });
    list_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    list_->setAttribute(Qt::WA_ShowWithoutActivating);
    list_->setFont(font());
    list_->setStyleSheet(QStringLiteral("QListWidget::item:selected { background: rgb(51,153,255); color: white; }"));
    connect(list_.get(), &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        current_ = row;
        if (row < static_cast<int>(rows_.size()) && !rows_[row]->GetTag("HNAME").empty()) {
            // The name is shown without filtering again.
            edit_->setText(Q(rows_[row]->GetTag("HNAME")));
            SetTimer(kFocusTimer, 500);
        }
    });
    connect(list_.get(), &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        current_ = row;
        if (row >= 0 && row < static_cast<int>(rows_.size()))
            SelectStock(rows_[row]);
    });
    list_->resize(230, 200);
}

CStkWnd::~CStkWnd() = default;

bool CStkWnd::DropListVisible() const
{
    return list_->isVisible();
}

void CStkWnd::FillList(StockList rows)
{
    list_->hide();
    current_ = -1;
    rows_ = std::move(rows);
    QSignalBlocker block(list_.get());
    list_->clear();
    for (const StockPtr& p : rows_)
        list_->addItem(Q(p->GetTag("HNAME")) + QStringLiteral("  ") + Q(p->GetTag("SHCODE")));
}

void CStkWnd::ShowList(bool show)
{
    if (!show) {
        SetTimer(kHideTimer, 200);
        ovp::Post<UmDropdownState>(main_, 0, 0);
        return;
    }
    if (!isVisible())
        return;
    const QPoint at = mapToGlobal(QPoint(0, height() + 3));
    list_->move(at);
    list_->resize(230, 200);
    list_->show();
    // The main window records the picker's handle and posts it UM_CLOSE_DROPDOWN on a click
    // elsewhere; the picker closes the list for it.
    ovp::Post<UmDropdownState>(main_, handle().toWParam(), 0);
}

void CStkWnd::CloseDropList()
{
    ShowList(false);
}

void CStkWnd::Filter()
{
    const FilterResult r = FilterStocks(stockList, edit_->text().toStdU16String());
    FillList(r.rows);
    if (r.codeMatch) {
        SelectStock(r.codeMatch);
        return;
    }
    if (r.show)
        ShowList(true);
}

void CStkWnd::SelectStock(const StockPtr& stock)
{
    ShowList(false);
    if (!stock)
        return;
    const Choice c = Choose(*stock, codeMode != 0, selectTag);
    if (!c.post)
        return;
    if (c.hidePicker)
        hide();
    edit_->setText(Q(c.editText));
    ovp::Post<UmPickerSelect>(owner_, 0, std::make_unique<PickedStock>(PickedStock{stock, c.lParam}));
    SetTimer(kFocusTimer, 200);
}

void CStkWnd::OnDropButton()
{
    if (list_->isVisible()) {
        ShowList(false);
        return;
    }
    FillList(RecentRows(recentList));
    ShowList(true);
}

bool CStkWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edit_)
        return WidgetWindow::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (const auto nav = Nav(key->key())) {
            if (list_->isVisible() && !rows_.empty()) {
                current_ = MoveSelection(current_, static_cast<int>(rows_.size()), *nav);
                list_->setCurrentRow(current_);
                list_->scrollToItem(list_->item(current_));
            }
            return true;  // swallowed whether the list is open or not
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && list_->isVisible()) {
            if (StockPtr p = CurrentStock(rows_, current_, current_ >= 0))
                SelectStock(p);
        }
        return false;
    }
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!Nav(key->key()) && !key->isAutoRepeat())
            Filter();
        return false;
    }
    if (event->type() == QEvent::FocusOut && codeMode == 0) {
        // Name mode: the picker goes away with the focus.
        CloseDropList();
        hide();
    }
    return false;
}

void CStkWnd::resizeEvent(QResizeEvent*)
{
    const PickerLayout l = LayoutPicker(width(), height(), 22, height() - 2, 22, height() - 2, true);
    edit_->setGeometry(l.edit.x, l.edit.y, l.edit.w, height() - 3);
    search_->setGeometry(l.search.x, l.search.y, l.search.w, l.search.h);
    drop_->setGeometry(l.drop.x, l.drop.y, l.drop.w, l.drop.h);
    // A visible picker shows its drop list under it after every resize.
    if (!rows_.empty())
        ShowList(true);
}

ovp::LRESULT CStkWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        // From the main window (a click elsewhere). The picker's own buttons are no windows of
        // their own, so no close request can come from them.
        .On<UmCloseDropdown>([this](ovp::WPARAM, ovp::LPARAM) { CloseDropList(); })
        .OnValue(ovp::WM_TIMER,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     KillTimer(id);
                     if (id == kHideTimer) {
                         list_->hide();
                     } else if (id == kFocusTimer) {
                         edit_->setFocus();
                         edit_->selectAll();
                     }
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

}  // namespace ov::picker
