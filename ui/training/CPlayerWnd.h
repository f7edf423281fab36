#pragma once
// The replay player: one past trading day of one stock played back in its order book, its trades
// and its day and minute charts, on a clock from 1x to 128x. Choosing a stock asks the relay for
// its information and charts and has the loader download the day; the page is parsed on a thread
// of its own, which posts the parsed day back; the day then plays on the clock's timer thread.
// Window messages: UM_SELECT_STOCK with a stock's master packet, UM_PACKET with a relay reply
// (3001, 3011, 3018) the sender keeps, UM_PLAYER_SEEK with a time HHMMSS. GUI thread.
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QTimer>

#include "common/packet/Packet.h"
#include "platform/window/WidgetWindow.h"
#include "ui/training/PlayerHost.h"
#include "ui/training/ReplayBook.h"
#include "ui/training/ReplayClock.h"

namespace ov {
class CMySplitter;
}
namespace ov::picker {
class CPickerOwner;
class CStkWnd;
}  // namespace ov::picker
namespace ovui::charts {
class COVChartWnd;
}

namespace ovui::training {

class CHoga20;
class CPlayCtrl;
class CPlayLoadWnd;

class CPlayerWnd final : public ovp::WidgetWindow {
public:
    static constexpr int kDayChartId = 3, kMinuteChartId = 4;

    explicit CPlayerWnd(PlayerHost& host, QWidget* parent = nullptr);
    ~CPlayerWnd() override;

    void SelectStock(const ov::Packet& stock);
    // A stock from the header's pickers: as SelectStock, except that the stock already shown or
    // loading stays as it is.
    void PickStock(const ov::Packet& stock);
    // The day list's change: the current stock for the newly chosen day.
    void SelectDay();
    void OnPacket(int kind, const ov::Packet& packet);
    bool Seek(int hhmmss);
    // The loader's page: parsed off the GUI thread.
    void OnDayData(std::uint64_t tag, std::u16string page);

    ReplayBook& Book() { return book_; }
    CHoga20& BookWindow() { return *bookWnd_; }
    ReplayClock& Clock() { return clock_; }
    CPlayCtrl& Controls() { return *ctrl_; }
    CPlayLoadWnd& Loader() { return *loader_; }
    charts::COVChartWnd& DayChart() { return *dayChart_; }
    charts::COVChartWnd& MinuteChart() { return *minuteChart_; }
    std::u16string Code() const { return code_; }
    ov::picker::CStkWnd& CodePicker() { return *codePicker_; }
    ov::picker::CStkWnd& NamePicker() { return *namePicker_; }
    ov::CMySplitter& Splitter() { return *splitter_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void RequestDay(bool withCharts);
    void OnParsed(std::uint64_t tag, std::shared_ptr<const ReplayDay> day);
    void TakeInfo(const ov::Packet& info);
    // The two charts in the splitter's panes.
    void PlaceCharts();
    // The charts at the moment the player shows: again when `changed` (a load, a reply, a stock)
    // or when trades were fed since the last time.
    void ShowCharts(bool changed);

    PlayerHost& host_;
    ReplayBook book_;
    ReplayClock clock_{book_};
    std::u16string code_ = u"000000";
    ov::Packet info_{ov::kind::kPlain};
    int basePrice_ = 0;
    int requestedYmd_ = 0;                       // the day asked last, YYYYMMDD
    int chartYmd_ = 0;                           // the day the charts show
    std::shared_ptr<const ReplayDay> chartDay_;  // its download, parsed
    std::u16string relayDays_;                   // the relay's day rows of the stock, decoded
    std::size_t chartsShown_ = 0;                // the trades the charts hold
    // The pickers tell their choice with a payload of their own; this hidden window takes it, so
    // the player's UM_SELECT_STOCK keeps one payload (the main view's).
    std::unique_ptr<ov::picker::CPickerOwner> pickerOwner_;
    ov::picker::CStkWnd* codePicker_;
    ov::picker::CStkWnd* namePicker_;
    CHoga20* bookWnd_;
    ov::CMySplitter* splitter_;
    double splitRatio_ = 0.5;  // the bar's place in the charts' area, from its top
    charts::COVChartWnd* dayChart_;
    charts::COVChartWnd* minuteChart_;
    CPlayCtrl* ctrl_;
    CPlayLoadWnd* loader_;
    QTimer headerFrame_;  // at most one header repaint a frame
    std::mutex parsersLock_;
    std::vector<std::thread> parsers_;
};

}  // namespace ovui::training
