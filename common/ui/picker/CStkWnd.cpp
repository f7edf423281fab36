#include "common/ui/picker/CStkWnd.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

#include "common/packet/PacketTags.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"

namespace ov::picker {

namespace {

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

CStkWnd::CStkWnd(ovp::Hwnd owner, ovp::Hwnd mainWindow, QWidget* parent, int searchBitmapId, int dropBitmapId,
                 const ovp::ResourceTable* resources)
    : ovp::WidgetWindow({}, "CStkWnd", parent), owner_(owner), main_(mainWindow), searchBitmapId_(searchBitmapId),
      dropBitmapId_(dropBitmapId), edit_(new QLineEdit(this)),
      search_(new CBitButton(this, handle(), kSearchId, resources)),
      drop_(new CBitButton(this, handle(), kDropId, resources)), dropList_(new CStkListWnd(*this))
{
    setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    edit_->setObjectName(QStringLiteral("8911"));
    edit_->installEventFilter(this);
    // Latin letters are typed upper-case.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString up = ovp::ToQString(UpperLatin(t.toStdU16String()));
        if (up != t) {
            const int pos = edit_->cursorPosition();
            edit_->setText(up);
            edit_->setCursorPosition(pos);
        }
    });
    // "SCH" with a hover face, "DN" without; the buttons never take the focus from the edit.
    search_->setToolTip(QStringLiteral("SCH"));
    search_->hoverImage = true;
    drop_->setToolTip(QStringLiteral("DN"));
    for (CBitButton* b : {search_, drop_})
        b->setFocusPolicy(Qt::NoFocus);
    if (searchBitmapId_ != 0)
        search_->LoadFaceBitmap(searchBitmapId_);
    if (dropBitmapId_ != 0)
        drop_->LoadFaceBitmap(dropBitmapId_);
    search_->setVisible(searchBitmapId_ != 0);
    drop_->setVisible(searchBitmapId_ != 0);
}

CStkWnd::~CStkWnd() = default;

bool CStkWnd::DropListVisible() const
{
    return dropList_->isVisible();
}

void CStkWnd::FillList(const StockList& rows)
{
    dropList_->Clear();
    for (const StockPtr& p : rows)
        dropList_->AddStock(p);
}

void CStkWnd::CloseDropList()
{
    dropList_->ShowList(false);
}

void CStkWnd::ShowStockName(const Packet& stock)
{
    const std::u16string& name = stock.GetTag(ov::tag::HNAME);
    if (name.empty())
        return;
    edit_->setText(ovp::ToQString(name));
    seen_ = name;
    SetTimer(kFocusTimer, 500);
}

std::u16string CStkWnd::TypedText() const
{
    QString text = edit_->text();
    if (!preedit_.isEmpty())
        text.insert(std::clamp(edit_->cursorPosition(), 0, static_cast<int>(text.size())), preedit_);
    return text.toStdU16String();
}

void CStkWnd::Filter()
{
    seen_ = TypedText();
    const FilterResult r = FilterStocks(stockList, seen_);
    FillList(r.rows);
    if (r.codeMatch) {
        SelectStock(r.codeMatch);
        return;
    }
    if (r.show)
        dropList_->ShowList(true);
}

void CStkWnd::SelectStock(const StockPtr& stock)
{
    dropList_->ShowList(false);
    if (!stock)
        return;
    const Choice c = Choose(*stock, codeMode != 0, selectTag);
    if (!c.post)
        return;
    if (c.hidePicker)
        hide();
    edit_->setText(ovp::ToQString(c.editText));
    seen_ = c.editText;
    ovp::Post<UmPickerSelect>(owner_, 0, std::make_unique<PickedStock>(PickedStock{stock, c.lParam}));
    SetTimer(kFocusTimer, 200);
}

void CStkWnd::OnDropButton()
{
    if (dropList_->isVisible()) {
        dropList_->ShowList(false);
        return;
    }
    FillList(RecentRows(recentList));
    dropList_->ShowList(true);
}

void CStkWnd::TabOut(bool backward)
{
    setFocus(Qt::TabFocusReason);
    // The next (previous) widget of the focus chain that is not the picker or one of its own and
    // takes the focus by Tab.
    QWidget* w = this;
    for (;;) {
        w = backward ? w->previousInFocusChain() : w->nextInFocusChain();
        if (!w || w == this)
            return;
        if (isAncestorOf(w) || w == dropList_ || dropList_->isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window()) && w->window() == window())
            break;
    }
    w->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

bool CStkWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edit_)
        return WidgetWindow::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (const auto nav = Nav(key->key())) {
            if (dropList_->isVisible())
                dropList_->MoveSelection(*nav);
            return true;  // swallowed whether the list is open or not
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && dropList_->isVisible()) {
            if (StockPtr p = dropList_->GetCurrentStock())
                SelectStock(p);
        }
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && codeMode != 0 &&
            !(key->modifiers() & Qt::ControlModifier)) {
            TabOut(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::InputMethod) {
        // Hangul is composed through the input method: the syllable being composed is not in the
        // edit's text yet, and no key release may come for it. The edit takes the event first;
        // the list then follows what the user sees, the composed syllable included.
        preedit_ = static_cast<QInputMethodEvent*>(event)->preeditString();
        static_cast<QObject*>(edit_)->event(event);
        Filter();
        return true;
    }
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A modifier, or a key held with Ctrl, Alt or Meta (Ctrl+A, Ctrl+C), writes nothing itself:
        // its release filters only a text it changed (a paste). Filtering the code shown again
        // would choose that stock again and select the digits being typed meanwhile.
        const int k = key->key();
        const bool modifierKey =
            k == Qt::Key_Control || k == Qt::Key_Shift || k == Qt::Key_Alt || k == Qt::Key_Meta || k == Qt::Key_AltGr;
        const bool shortcut =
            modifierKey || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (!Nav(k) && !key->isAutoRepeat() && k != Qt::Key_Tab && k != Qt::Key_Backtab &&
            (!shortcut || TypedText() != seen_))
            Filter();
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A left click takes the focus and selects the whole text, also when the edit has the
        // focus already: the next key replaces the code shown instead of landing inside it (a
        // caret in the middle could not even be moved to the end, End belongs to the list).
        edit_->setFocus(Qt::MouseFocusReason);
        edit_->selectAll();
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        // The edit selects its text whenever it gets the focus.
        QTimer::singleShot(0, edit_, [e = edit_] { e->selectAll(); });
        return false;
    }
    if (event->type() == QEvent::FocusOut && codeMode == 0) {
        // Name mode: the picker goes away with the focus.
        CloseDropList();
        hide();
    }
    return false;
}

bool CStkWnd::event(QEvent* e)
{
    // A picker shown as a window of its own hands the focus to its edit when it is activated, so
    // the user can type at once.
    if (e->type() == QEvent::WindowActivate && isWindow())
        edit_->setFocus(Qt::ActiveWindowFocusReason);
    return WidgetWindow::event(e);
}

void CStkWnd::focusOutEvent(QFocusEvent*)
{
    CloseDropList();
}

void CStkWnd::resizeEvent(QResizeEvent*)
{
    const bool buttons = searchBitmapId_ != 0;
    const PickerLayout l = LayoutPicker(width(), height(), search_->faceWidth, search_->faceHeight, drop_->faceWidth,
                                        drop_->faceHeight, buttons);
    edit_->setGeometry(l.edit.x, l.edit.y, l.edit.w, l.edit.h);
    if (buttons) {
        search_->move(l.search.x, l.search.y);
        drop_->move(l.drop.x, l.drop.y);
    }
    // A visible picker shows its drop list under it after every resize.
    if (isVisible() && !dropList_->Rows().empty())
        dropList_->ShowList(true);
}

ovp::LRESULT CStkWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        // A close request, unless it comes from the picker's own buttons.
        .On<UmCloseDropdown>([this](ovp::WPARAM from, ovp::LPARAM) {
            if (from != search_->handle().toWParam() && from != drop_->handle().toWParam())
                CloseDropList();
        })
        .OnValue(ov::link::WM_COMMAND,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     if (id == kSearchId)
                         ovp::Send<UmOpenStockSearch>(owner_, 0, 0);
                     else if (id == kDropId)
                         OnDropButton();
                 })
        .OnValue(ovp::WM_TIMER,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     if (id != kFocusTimer)
                         return;
                     KillTimer(id);
                     edit_->setFocus();
                     edit_->selectAll();
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

}  // namespace ov::picker
