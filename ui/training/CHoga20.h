#pragma once
// The replay player's order-book window: 20 ask and 20 bid levels, the day's figures beside them,
// the memo, the latest trades and the totals, drawn for a 580 x 756 design area and scaled down
// when the window is shorter. It paints only from the book's snapshot on the GUI thread; the
// player's clock thread changes the book, whose listener posts here, and the window then
// repaints the rows that changed.
#include <memory>

#include <QTextEdit>
#include <QTimer>

#include "platform/window/WidgetWindow.h"
#include "ui/training/ReplayBook.h"

namespace ovui::training {

class CHogaChe;

class CHoga20 final : public ovp::WidgetWindow {
public:
    static constexpr int kDesignWidth = 580, kDesignHeight = 756;
    static constexpr ovp::UINT_PTR kTipTimer = 15454;
    static constexpr int kFrameMs = 100;

    CHoga20(ReplayBook& book, QWidget* parent = nullptr);
    ~CHoga20() override;

    ReplayBook& Book() { return book_; }
    // Timer 15454's work for the cursor at `at` (client coordinates): over the price column the
    // level's distance from the base price, elsewhere nothing; the tip changes only when its
    // text does.
    void UpdateTip(QPoint at);
    const QString& TipText() const { return tipText_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void OnBookChanged();
    void PlaceChildren();
    double Factor() const;
    QRect ToClient(const QRect& design) const;

    ReplayBook& book_;
    std::shared_ptr<const ReplayBookState> shown_;
    QTextEdit* memo_;
    CHogaChe* trades_;
    double placedFactor_ = 0;
    // At most one repaint a frame: the clock may change the book every 10 ms.
    QTimer frame_;
    bool pending_ = false;
    QString tipText_;
};

}  // namespace ovui::training
