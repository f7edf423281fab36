/*
 * Shows a tip for registered rectangles of widgets once the cursor rests in one. Mouse events come
 * to RelayEvent, through the event filter or by a direct call; it finds the tool under the cursor
 * and restarts the initial timer on each move until a tip is shown. The tick in WindowProc shows
 * the tip and starts the longer timer that removes it. current_ is an index into tools_, and
 * shownForCurrent_ keeps a tip that has been shown or dismissed from returning while the cursor
 * stays on the same tool.
 */
#include "common/ui/CToolTipCtrl.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "platform/fonts/FontSubstitutes.h"
#include "platform/window/TypedMessage.h"

namespace ov {

namespace {
constexpr int kMargin = 3;
constexpr int kBelowCursor = 20;  // the tip sits under the cursor's arrow
}  // namespace

CToolTipCtrl::CToolTipCtrl(QWidget* parent) : ovp::WidgetWindow({}, "tooltips_class32", parent)
{
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    hide();
}

CToolTipCtrl::~CToolTipCtrl()
{
    // RelayEventsOf installs the filters, not AddTool; Qt ignores the removal of one that was not
    // installed.
    for (Tool& t : tools_)
        if (t.owner)
            t.owner->removeEventFilter(this);
}

CToolTipCtrl::Tool* CToolTipCtrl::Find(QWidget* owner, int id)
{
    for (Tool& t : tools_)
        if (t.owner == owner && t.id == id)
            return &t;
    return nullptr;
}

const CToolTipCtrl::Tool* CToolTipCtrl::Find(QWidget* owner, int id) const
{
    return const_cast<CToolTipCtrl*>(this)->Find(owner, id);
}

void CToolTipCtrl::AddTool(QWidget* owner, int id, const QString& text, QRect rect)
{
    // An owner and id already known are updated in place, so indices such as current_ stay valid.
    if (Tool* t = Find(owner, id)) {
        t->text = text;
        t->textAt = nullptr;
        t->rect = rect;
        return;
    }
    tools_.push_back(Tool{owner, id, rect, text, nullptr});
}

void CToolTipCtrl::AddTool(QWidget* owner, int id, TextAt text, QRect rect)
{
    AddTool(owner, id, QString(), rect);
    Find(owner, id)->textAt = std::move(text);
}

void CToolTipCtrl::DelTool(QWidget* owner, int id)
{
    const auto it =
        std::find_if(tools_.begin(), tools_.end(), [&](const Tool& t) { return t.owner == owner && t.id == id; });
    if (it == tools_.end())
        return;
    if (current_ == static_cast<int>(it - tools_.begin()))
        Pop();
    // Erasing shifts later indices, so the remembered one is dropped; the next move looks the tool
    // up again, and an initial timer still running finds no tool.
    current_ = -1;
    tools_.erase(it);
}

void CToolTipCtrl::SetToolRect(QWidget* owner, int id, QRect rect)
{
    if (Tool* t = Find(owner, id))
        t->rect = rect;
}

void CToolTipCtrl::UpdateTipText(const QString& text, QWidget* owner, int id)
{
    Tool* t = Find(owner, id);
    if (!t)
        return;
    t->text = text;
    // The shown tip follows its tool's text; an empty text takes it away.
    if (current_ >= 0 && &tools_[current_] == t && isVisible()) {
        if (text.isEmpty())
            Pop();
        else
            ShowTip(text);
    }
}

QString CToolTipCtrl::GetText(QWidget* owner, int id) const
{
    const Tool* t = Find(owner, id);
    return t ? t->text : QString();
}

void CToolTipCtrl::SetDelayTime(int ms)
{
    initialMs_ = std::max(0, ms);
    // A delay of 500 keeps the tip up for 5000 ms.
    popMs_ = initialMs_ * 10;
}

void CToolTipCtrl::Activate(bool on)
{
    active_ = on;
    if (!on)
        Pop();
}

int CToolTipCtrl::ToolAt(QWidget* target, QPoint pos) const
{
    for (std::size_t i = 0; i < tools_.size(); ++i) {
        const Tool& t = tools_[i];
        if (t.owner != target)
            continue;
        // A null rectangle stands for the whole widget, read at each lookup so that it follows
        // resizes. Where tools overlap, the one added first wins.
        const QRect r = t.rect.isNull() ? target->rect() : t.rect;
        if (r.contains(pos))
            return static_cast<int>(i);
    }
    return -1;
}

QString CToolTipCtrl::TextOf(const Tool& tool) const
{
    return tool.textAt ? tool.textAt(cursor_) : tool.text;
}

void CToolTipCtrl::Pop()
{
    // current_ and shownForCurrent_ are left to the caller, which decides whether the tip may come
    // back.
    KillTimer(kInitialTimer);
    KillTimer(kPopTimer);
    shown_.clear();
    hide();
}

void CToolTipCtrl::ShowTip(const QString& text)
{
    shown_ = text;
    const QRect box = fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignTop, text);
    // The 8 extra pixels hold the border and the margins that paintEvent insets by: text of 100 x
    // 12 gets a window of 108 x 20.
    setGeometry(QRect(globalCursor_ + QPoint(0, kBelowCursor), box.size() + QSize(2 * kMargin + 2, 2 * kMargin + 2)));
    show();
    raise();
    update();
}

void CToolTipCtrl::RelayEvent(QWidget* target, QEvent* event)
{
    if (!target)
        return;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint pos = e->position().toPoint();
        const int tool = active_ ? ToolAt(target, pos) : -1;
        // A tool whose text depends on the point (a list's cells) counts as another tool where
        // its text changes.
        QString pointText;
        if (tool >= 0 && tools_[tool].textAt)
            pointText = tools_[tool].textAt(pos);
        if (tool != current_ || pointText != pointText_) {
            // Another tool (or none): the old tip goes, the new one waits for a rest.
            Pop();
            current_ = tool;
            pointText_ = pointText;
            shownForCurrent_ = false;
        }
        if (tool < 0)
            return;
        if (!isVisible() && !shownForCurrent_) {
            // cursor_ is in the target's coordinates, for the text lookup; globalCursor_ is on the
            // screen and places the tip.
            cursor_ = pos;
            globalCursor_ = e->globalPosition().toPoint();
            SetTimer(kInitialTimer, static_cast<ovp::UINT>(initialMs_));
        }
        return;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // A click or the wheel ends the tip until the cursor reaches another tool.
        Pop();
        shownForCurrent_ = true;
        return;
    case QEvent::Leave:
    case QEvent::Hide:
        Pop();
        current_ = -1;
        pointText_.clear();
        shownForCurrent_ = false;
        return;
    default:
        return;
    }
}

bool CToolTipCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* w = qobject_cast<QWidget*>(watched))
        RelayEvent(w, event);
    // False lets the event go on to the widget; the tip just observes.
    return false;
}

void CToolTipCtrl::RelayEventsOf(QWidget& widget)
{
    // Without tracking, Qt sends moves just while a button is held, and the tip would miss a
    // hovering cursor.
    widget.setMouseTracking(true);
    widget.installEventFilter(this);
}

QString CToolTipCtrl::ShownText() const
{
    return isVisible() ? shown_ : QString();
}

ovp::LRESULT CToolTipCtrl::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .OnValue(ovp::WM_TIMER,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     KillTimer(id);
                     if (id == kPopTimer) {
                         // Shown long enough: gone until the cursor reaches another tool.
                         Pop();
                         shownForCurrent_ = true;
                         return;
                     }
                     // The tool may have been deleted or the tip switched off since the timer
                     // started.
                     if (id != kInitialTimer || !active_ || current_ < 0 ||
                         current_ >= static_cast<int>(tools_.size()) || !tools_[current_].owner)
                         return;
                     const QString text = TextOf(tools_[current_]);
                     // An empty text leaves shownForCurrent_ false, so a further move tries again.
                     if (text.isEmpty())
                         return;
                     ShowTip(text);
                     shownForCurrent_ = true;
                     SetTimer(kPopTimer, static_cast<ovp::UINT>(popMs_));
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void CToolTipCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), backColor);
    p.setPen(QColor(118, 118, 118));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(textColor);
    p.setFont(font());
    p.drawText(rect().adjusted(kMargin + 1, kMargin + 1, -kMargin, -kMargin), Qt::AlignLeft | Qt::AlignTop, shown_);
}

}  // namespace ov
