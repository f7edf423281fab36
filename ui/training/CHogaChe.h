#pragma once
// The replay book's trade list: the latest trades, newest on top, three columns ("시간", "가격",
// "체결량") with alternating row shades; rows come whole from the book's snapshot.
#include <deque>

#include <QWidget>

#include "ui/training/ReplayBook.h"

namespace ovui::training {

class CHogaChe final : public QWidget {
public:
    static constexpr int kRowHeight = 16;
    explicit CHogaChe(QWidget* parent = nullptr);
    void SetRows(const std::deque<ReplayTradeRow>& rows);
    int RowCount() const { return static_cast<int>(rows_.size()); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::deque<ReplayTradeRow> rows_;
};

}  // namespace ovui::training
