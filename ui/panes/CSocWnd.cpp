#include "ui/panes/CSocWnd.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include "common/link/StockCodeParam.h"
#include "common/link/WindowMessages.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/window/TypedMessage.h"

namespace ovui {
namespace {
const QColor kPaper(255, 248, 222);
const QColor kOtherTab(239, 230, 214);
const QColor kLine(156, 156, 132);
}  // namespace

CSocWnd::CSocWnd(PaneHost link, QWidget* parent) : WidgetWindow({}, "CSocWnd", parent), link_(std::move(link))
{
    // The text takes the pane's font as it is made (set after, the text would be laid out again).
    setFont(ovp::MakeFont(QStringLiteral("맑은고딕"), 9));
    edit_ = new QPlainTextEdit(this);
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Base, kPaper);
    pal.setColor(QPalette::Text, QColor(50, 50, 50));
    edit_->setPalette(pal);
    edit_->setReadOnly(true);
    edit_->installEventFilter(this);
    save_ = new ov::CRoundButton(QStringLiteral("저장"), this, handle(), kSave);
    save_->backColor = QColor(240, 248, 200);
    save_->borderColor = QColor(216, 216, 216);
    save_->font = ovp::MakeFont(QStringLiteral("굴림"), 9);
    save_->resize(25, 18);
    save_->hide();
    resize(300, 200);
}

CSocWnd::~CSocWnd() = default;

std::u16string CSocWnd::Shown() const
{
    return edit_->toPlainText().toStdU16String();
}

void CSocWnd::ShowText(const std::u16string& text)
{
    edit_->setPlainText(QString::fromStdU16String(text));
}

void CSocWnd::SelectPage(int page)
{
    if (page == page_ || (page != 1 && page != 2))
        return;
    if (page == 1) {
        memo_ = Shown();  // an unsaved edit stays in memory
        edit_->setReadOnly(true);
        ShowText(material_);
        save_->hide();
    } else {
        edit_->setReadOnly(false);
        ShowText(memo_);
        save_->show();
    }
    page_ = page;
    update(0, 0, width(), 25);
}

void CSocWnd::SetMaterial(const std::u16string& text, const std::u16string& code)
{
    code_ = code;
    material_ = text;
    if (page_ == 1)
        ShowText(material_);
}

void CSocWnd::SetMemo(const std::u16string& text)
{
    memo_ = text;
    if (page_ == 2)
        ShowText(memo_);
}

void CSocWnd::SaveMemo()
{
    if (page_ != 2)
        return;
    memo_ = Shown();
    // A memo is kept per stock: with no stock there is nothing to store it under (the text stays
    // in the pane).
    if (code_.empty())
        return;
    ov::Packet request(ov::kind::kMemo);
    request.AddTag(ov::tag::SHCODE, code_);
    // Free text may not open or close tags of the relay's packets, nor hold "$@$", which parts the
    // memos in the login answer: its '@' goes full-width, as '<', '>' and '%' do.
    std::u16string text = memo_;
    for (std::size_t at = 0; (at = text.find(u"$@$", at)) != std::u16string::npos; at += 2)
        text[at + 1] = u'\uFF20';
    request.AddTag(ov::tag::MEMO, ov::Packet::FreeText(text));
    const bool inList = link_.hub.SetMemo(code_, memo_);
    link_.Send(request);
    if (inList && link_.hub.ViewMode() == 1)
        ovp::PostMessage(stockList, ov::link::UM_PACKET, ov::link::kListQuote, ov::link::PackStockCode(code_));
}

bool CSocWnd::OnClipboardKey(int key)
{
    switch (key) {
    case Qt::Key_X:
    case Qt::Key_C:
        // The material page is read-only: it becomes editable for the one command only.
        if (page_ == 1)
            edit_->setReadOnly(false);
        if (key == Qt::Key_X)
            edit_->cut();
        else
            edit_->copy();
        if (page_ == 1)
            edit_->setReadOnly(true);
        return true;
    case Qt::Key_V:
        if (page_ == 2)
            edit_->paste();
        return true;
    default:
        return false;
    }
}

bool CSocWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
        const int k = key->key();
        if (ctrl && (k == Qt::Key_X || k == Qt::Key_C || k == Qt::Key_V)) {
            // The text box does not take these as its own shortcuts: they come here as key presses.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            return OnClipboardKey(k);
        }
    }
    return WidgetWindow::eventFilter(watched, event);
}

void CSocWnd::resizeEvent(QResizeEvent*)
{
    edit_->setGeometry(5, 30, std::max(0, width() - 5), std::max(0, height() - 30));
    save_->move(width() - 30, 4);
}

void CSocWnd::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    if (at.y() < 25)
        SelectPage(at.x() < width() / 2 ? 1 : 2);
}

ovp::LRESULT CSocWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .OnValue(ov::WM_COMMAND,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     if ((id & 0xFFFF) == kSave)
                         SaveMemo();
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void CSocWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kPaper);
    const int half = width() / 2;
    const QRect left(0, 0, half, 25), right(half, 0, width() - half, 25);
    p.fillRect(left, page_ == 1 ? kPaper : kOtherTab);
    p.fillRect(right, page_ == 2 ? kPaper : kOtherTab);
    p.setPen(kLine);
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(half, 0, half, 24);
    if (page_ == 1)
        p.drawLine(half, 24, width() - 1, 24);
    else
        p.drawLine(0, 24, half, 24);
    p.setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    p.setPen(QColor(50, 50, 50));
    // The save button stands at the right end of the memo tab: keep the label clear of it.
    p.drawText(left, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("종목재료"));
    p.drawText(right.adjusted(0, 0, page_ == 2 ? -30 : 0, 0), Qt::AlignCenter | Qt::TextSingleLine,
               QStringLiteral("종목메모"));
}

}  // namespace ovui
