#pragma once
// The replay player's control bar: the clock, the speed (RF halves, FF doubles), play and pause,
// the trading-day list, the position slider and the day-long plot of the book's balance. It reads
// and sets the player's clock; seeks and day changes go to the player through the two callbacks
// it sets. GUI thread only.
#include <functional>
#include <memory>
#include <vector>

#include <QComboBox>
#include <QPixmap>
#include <QSlider>
#include <QTimer>

#include "platform/window/WidgetWindow.h"
#include "ui/training/ReplayClock.h"
#include "ui/training/ReplayControls.h"

namespace ov {
class CBitButton;
class CMyLine;
}  // namespace ov

namespace ovui::training {

class CPlayCtrl final : public ovp::WidgetWindow {
public:
    enum : int { kDayList = 6560, kFaster = 6561, kPlay = 6562, kSlower = 6563, kSlider = 6564 };
    static constexpr ovp::UINT_PTR kCrossTimer = 6701;
    static constexpr int kFollowMs = 100;

    CPlayCtrl(ReplayClock& clock, QWidget* parent = nullptr);

    std::function<void(int hhmmss)> onSeek;
    std::function<void()> onDayChanged;

    // The trading days YYYYMMDD, newest first; the first is selected.
    void SetTradingDays(const std::vector<int>& days);
    // The selected day's text, or `fallback` ("%d" of the hub's trading date) when the list is empty.
    std::u16string DayText(int fallback) const;
    // The parsed day's ticks for the plot.
    void SetDay(std::shared_ptr<const ReplayDay> day);
    // Playing unless the play button is pushed.
    bool PlayButtonPlays() const;
    // The button of command `id` (slower, play or faster), or null.
    ov::CBitButton* Button(int id) const;
    // Timer 6700's work: the clock text and the slider follow the clock (a seek while paused too).
    void FollowClock();
    void Command(int id);
    PlotRect Plot() const;
    const std::u16string& ClockText() const { return clockText_; }
    QSlider* Slider() const { return slider_; }
    // Timer 6701's work for the cursor at `at` (client coordinates): the cross-hair follows it
    // inside the plot and hides outside.
    void FollowCursor(QPoint at);
    // The plot's rounded frame, where the plot is drawn.
    QRect PlotFrame() const;
    ov::CMyLine& CrossX() const { return *crossX_; }
    ov::CMyLine& CrossY() const { return *crossY_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    ReplayClock& clock_;
    ov::CBitButton* slower_;
    ov::CBitButton* play_;
    ov::CBitButton* faster_;
    QComboBox* days_;
    QSlider* slider_;
    QTimer follow_;
    ov::CMyLine* crossX_;  // the vertical line (x follows the cursor)
    ov::CMyLine* crossY_;  // the horizontal line
    std::u16string clockText_ = u"00:00:00";
    std::shared_ptr<const ReplayDay> day_;
    void PaintPlot(QPainter& p) const;
    QPixmap plotPicture_;  // the plot of the day at this size; null: to be drawn
};

}  // namespace ovui::training
