#pragma once
// Copies of the frames one connection sends and receives, for the broker's trace tools. Copies go
// out only when the local setting allows them, only to windows that registered (which the
// platform limits to processes of the same user), and never with the plain payload of an
// encrypt-flagged frame: such a copy carries the head alone. Windows register from the manager's
// thread; copies are sent from the sending or the socket thread, so the list has a lock.
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "brokerapi/frames/WireFrame.h"
#include "platform/window/Hwnd.h"

namespace vexa {

class PacketTrace {
public:
    explicit PacketTrace(int connectionId) : connectionId_(connectionId) {}

    void setEnabled(bool on);
    bool enabled() const;
    // Adds a window once; never removes one (a window that is gone is skipped).
    void addWindow(ovp::Hwnd window);
    void setManager(ovp::Hwnd manager);

    // `inner`: length, flags, id, type, payload as the copy should show them.
    void copy(ByteView inner);
    // A failure before anything was sent: type 'Q' with "%05d%s" of the code and its text.
    void copyLocalError(std::uint8_t requestId, int code);

    // The bytes of a copy of an outgoing or incoming frame; pure, for the copy and for tests.
    static Bytes CopyOf(ByteView inner);
    static Bytes LocalErrorCopy(std::uint8_t requestId, int code);

private:
    const int connectionId_;
    mutable std::mutex mu_;
    bool enabled_ = false;
    ovp::Hwnd manager_{};
    std::vector<ovp::Hwnd> windows_;
};

}  // namespace vexa
