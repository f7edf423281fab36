#pragma once
// The windows that follow the main view from outside it: pop-out O charts (class "OVCHART2-POP")
// and floating news windows ("OVNEWS-POP"). Each registers when it is made and leaves when it is
// destroyed (a Registration member does both); the view's worker routes stock changes, trades and
// chart data to them by posting (UmPopoutPacket, UM_SELECT_STOCK). The list has its own short
// lock, held only to add, remove or copy entries and never while a window is called, posted or
// sent to, so no window's thread ever waits on the view. Any thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/link/WindowMessages.h"
#include "common/packet/Packet.h"
#include "platform/window/Hwnd.h"
#include "platform/window/TypedMessage.h"

namespace ovui {

inline constexpr std::string_view kPopoutChartClass = "OVCHART2-POP";
inline constexpr std::string_view kPopoutNewsClass = "OVNEWS-POP";
// The view's packet for a pop-out, which owns it; wParam is its kind: 2002 a trade of the
// window's stock, 3011 chart data with DATA already decoded, 8102 saved drawings.
using UmPopoutPacket = ovp::OwnedMessage<ov::link::UM_PACKET, ov::Packet>;

// What the view reads of one registered window; shared by the window and the list.
class Popout {
public:
    Popout(ovp::Hwnd window, std::string_view className, int chartId = 0)
        : window_(window), className_(className), chartId_(chartId)
    {}
    ovp::Hwnd Window() const { return window_; }
    const std::string& ClassName() const { return className_; }
    int ChartId() const { return chartId_; }
    bool IsChart() const { return className_ == kPopoutChartClass; }
    // Whether the window follows the view's stock (the window's own choice).
    std::atomic<bool> follow{true};
    // The stock a pop-out chart shows: its trades reach it whatever the view shows.
    void SetCode(std::u16string code);
    std::u16string Code() const;

private:
    const ovp::Hwnd window_;
    const std::string className_;
    const int chartId_;
    mutable std::mutex codeLock_;
    std::u16string code_;
};

class PopoutList {
    struct State;

public:
    PopoutList();
    ~PopoutList();
    PopoutList(const PopoutList&) = delete;
    PopoutList& operator=(const PopoutList&) = delete;

    // Held by the window for its lifetime: in the list from construction to destruction. It may
    // outlive the list (the view ends first); it then leaves nothing.
    class Registration {
    public:
        Registration(PopoutList& list, std::shared_ptr<Popout> entry);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        Popout& Entry() { return *entry_; }

    private:
        std::weak_ptr<State> list_;
        std::shared_ptr<Popout> entry_;
    };

    // The windows in the order they registered, those whose window still exists.
    std::vector<std::shared_ptr<const Popout>> Snapshot() const;
    // The first pop-out chart of that chart id whose window exists; null when none.
    std::shared_ptr<const Popout> FindChart(int chartId) const;
    // The next pop-out chart's CHART_ID: 10, 11, ...
    int NextChartId();
    // Empties the list and returns what it held (the view closes them at its end).
    std::vector<std::shared_ptr<const Popout>> TakeAll();

private:
    std::shared_ptr<State> state_;
    std::atomic<int> nextChartId_{10};
};

}  // namespace ovui
