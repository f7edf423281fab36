#pragma once
// The replay player, the training frame and the practice frame that the main view opened: their
// handles while they are open, set on the GUI thread and read by the view's worker, which sends
// them packets with no lock held (the window's thread serves the send while the worker waits).
#include <array>
#include <atomic>
#include <cstdint>

#include "common/packet/Packet.h"
#include "platform/window/Hwnd.h"

namespace ovui {

class OpenWindows {
public:
    enum Which { kPlayer, kTraining, kPractice, kCount };
    // No window: none is open (any thread).
    void Set(Which which, ovp::Hwnd window) { windows_[which] = window.value; }
    bool IsOpen(Which which) const;
    // Sends the packet (its kind as wParam) while the window exists; false when it does not.
    bool Send(Which which, const ov::Packet& p) const;
    // Asks every one still open to close (the view's end).
    void CloseAll() const;

private:
    std::array<std::atomic<std::uint64_t>, kCount> windows_{};
};

}  // namespace ovui
