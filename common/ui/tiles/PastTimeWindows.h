#pragma once
// Two small windows of the stock-list pane and the stock-button strip:
//  - COVTime, the past-time picker: the hub's trading dates in a combo box and the minutes of the
//    chosen date's trading day in a list; choosing a minute switches the hub to the past-time
//    category and asks the relay server for the previous category's stocks as they stood then.
//  - CClosableButton, a tab of a recently viewed stock: a click selects the stock at the main
//    view, its close box removes the stock from the hub's recent list.
// Both reach the data hub through PastTimeHub, on the user-interface thread.
#include <memory>

#include <QComboBox>
#include <QListWidget>

#include "common/link/WindowMessages.h"
#include "common/ui/CBitButton.h"
#include "common/ui/COVCombo.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/tiles/PastTimeModel.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/WidgetWindow.h"

namespace ov::tiles {

class PastTimeHub : public grid::GridHub {
public:
    virtual std::vector<std::u16string> TradingDates() const = 0;  // YYYYMMDD, the hub's order
    virtual int TradingDate() const = 0;
    virtual int ServerDate() const = 0;  // the relay server's clock: YYYYMMDD and HHMM
    virtual int ServerHhmm() const = 0;
    virtual ov::Category Category() const = 0;
    virtual int Market() const = 0;
    virtual int Check() const = 0;
    // Empties the current category and makes `category` current; returns the old category's
    // codes, each followed by '|'.
    virtual std::u16string ResetCategory(ov::Category category) = 0;
    virtual void SetPastTime(const std::u16string& time) = 0;
    virtual void SendToRelay(const Packet& packet) = 0;
    // Removes the last recent stock with this code; false when there is none.
    virtual bool RemoveRecentStock(const std::u16string& code) = 0;
};

using UmRecentStocksChanged = ovp::ValueMessage<ov::link::UM_RECENT_STOCKS_CHANGED>;

class COVTime : public ovp::WidgetWindow {
public:
    explicit COVTime(PastTimeHub& hub, QWidget* parent = nullptr);

    void FillDates();
    void OnDateChange();
    void OnTimeChange();

    std::u16string selectedDate;
    QComboBox* Dates() const { return dates_; }
    QListWidget* Minutes() const { return minutes_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    PastTimeHub& hub_;
    std::u16string requestCodes_;  // the codes of the last category before the past-time one
    COVCombo* dates_ = nullptr;
    QListWidget* minutes_ = nullptr;
};

class CClosableButton : public ovp::WidgetWindow {
public:
    static constexpr int kCloseId = 1077;

    CClosableButton(PastTimeHub& hub, ovp::Hwnd mainView, QWidget* parent = nullptr);
    // A copy of the stock's packet; null: an empty stock and the tab moves off to (-100, -100).
    void SetStock(const Packet* stock);
    const Packet& Stock() const { return stock_; }
    CBitButton* CloseButton() const { return close_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    PastTimeHub& hub_;
    ovp::Hwnd mainView_;
    Packet stock_{ov::kind::kPlain};
    CBitButton* close_;
};

}  // namespace ov::tiles
