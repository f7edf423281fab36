#pragma once
// A tooltip control: tools (an id and a rectangle of a widget, with a text or a function that
// gives the text at a point) and one small tip window. The owner relays its mouse events to the
// control (RelayEvent, or RelayEventsOf for a whole widget): when the cursor has rested over a
// tool for the initial delay, the tool's text shows beside the cursor; it goes after the
// automatic pop-up delay, when the cursor leaves the tool or a button is pressed. Setting a
// shown tool's text changes the shown tip at once (an empty text hides it). The delays run on
// the window timers, so on the injectable clock. GUI thread only.
#include <functional>
#include <vector>

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>

#include "platform/window/WidgetWindow.h"

class QEvent;

namespace ov {

class CToolTipCtrl : public ovp::WidgetWindow {
public:
    // The tool's text at a point of its widget (the list's label and info tips); empty: no tip.
    using TextAt = std::function<QString(QPoint)>;

    static constexpr ovp::UINT_PTR kInitialTimer = 1;
    static constexpr ovp::UINT_PTR kPopTimer = 2;

    explicit CToolTipCtrl(QWidget* parent = nullptr);
    ~CToolTipCtrl() override;

    // A tool over `rect` of `owner` (an empty rectangle: the whole widget).
    void AddTool(QWidget* owner, int id, const QString& text = {}, QRect rect = {});
    void AddTool(QWidget* owner, int id, TextAt text, QRect rect = {});
    void DelTool(QWidget* owner, int id);
    void SetToolRect(QWidget* owner, int id, QRect rect);
    void UpdateTipText(const QString& text, QWidget* owner, int id);
    QString GetText(QWidget* owner, int id) const;
    int GetToolCount() const { return static_cast<int>(tools_.size()); }

    // The automatic delays from one time: shown after `ms`, gone after ten times that.
    void SetDelayTime(int ms);
    int InitialDelay() const { return initialMs_; }
    int PopDelay() const { return popMs_; }
    // An inactive control shows nothing.
    void Activate(bool on);

    // A mouse event (press, move, release, wheel, leave) of `target`, before the target handles
    // it. Other events are ignored.
    void RelayEvent(QWidget* target, QEvent* event);
    // Relays every mouse event of `widget` (an event filter; the widget gets mouse tracking).
    void RelayEventsOf(QWidget& widget);

    // What the tests look at: the tip's text while shown, empty while hidden.
    QString ShownText() const;
    bool IsTipShown() const { return isVisible(); }

    QColor backColor = QColor(255, 255, 225);
    QColor textColor = Qt::black;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(class QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tool {
        QPointer<QWidget> owner;
        int id = 0;
        QRect rect;
        QString text;
        TextAt textAt;
    };
    Tool* Find(QWidget* owner, int id);
    const Tool* Find(QWidget* owner, int id) const;
    int ToolAt(QWidget* target, QPoint pos) const;
    QString TextOf(const Tool& tool) const;
    void Pop();
    void ShowTip(const QString& text);

    std::vector<Tool> tools_;
    int initialMs_ = 500;
    int popMs_ = 5000;
    bool active_ = true;
    int current_ = -1;  // the tool under the cursor
    bool shownForCurrent_ = false;
    QPoint cursor_;  // where the cursor rests, in the current tool's widget
    QPoint globalCursor_;
    QString shown_;
    QString pointText_;  // the current callback tool's text at the cursor
};

}  // namespace ov
