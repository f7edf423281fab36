/*
 * Sends copies of frames to the registered windows, with settings and window list guarded by one
 * mutex. A local error is first shaped like a reply frame and then takes the same path as real
 * traffic.
 */
#include "brokerapi/frames/PacketTrace.h"

#include <algorithm>
#include <cstdio>

#include "brokerapi/base/ApiErrors.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/window/Window.h"

namespace vexa {

void PacketTrace::setEnabled(bool on)
{
    std::lock_guard lock(mu_);
    enabled_ = on;
}

bool PacketTrace::enabled() const
{
    std::lock_guard lock(mu_);
    return enabled_;
}

void PacketTrace::addWindow(ovp::Hwnd window)
{
    std::lock_guard lock(mu_);
    if (window && std::find(windows_.begin(), windows_.end(), window) == windows_.end())
        windows_.push_back(window);
}

void PacketTrace::setManager(ovp::Hwnd manager)
{
    std::lock_guard lock(mu_);
    manager_ = manager;
}

Bytes PacketTrace::CopyOf(ByteView inner)
{
    // Byte 2 of the inner form holds the flags, after the two length bytes.
    if (inner.size() >= wire::kHeadSize && (inner[2] & wire::kEncrypted))
        return Bytes(inner.begin(), inner.begin() + wire::kHeadSize);
    return Bytes(inner.begin(), inner.end());
}

Bytes PacketTrace::LocalErrorCopy(std::uint8_t requestId, int code)
{
    char num[16];
    // The sign counts towards the five characters, so -17 becomes "-0017" before the text.
    std::snprintf(num, sizeof num, "%05d", code);
    std::string payload = num + ApiErrors::Text(code);
    Bytes out(wire::kHeadSize + payload.size());
    out[3] = requestId;
    out[4] = 'Q';
    std::copy(payload.begin(), payload.end(), out.begin() + wire::kHeadSize);
    return out;
}

void PacketTrace::copy(ByteView inner)
{
    std::vector<ovp::Hwnd> targets;
    ovp::Hwnd manager;
    {
        // The list is copied so that the lock is not held during the sends, where a slow window
        // would block registration and settings.
        std::lock_guard lock(mu_);
        if (!enabled_ || windows_.empty())
            return;
        targets = windows_;
        manager = manager_;
    }
    const Bytes data = CopyOf(inner);
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    // A trace tool that stops answering must not hold up the connection for long.
    for (auto w : targets)
        if (ovp::IsWindow(w))
            ovp::SendCopyData(w, manager, ovp::WPARAM(connectionId_), bytes, std::chrono::seconds(1));
}

void PacketTrace::copyLocalError(std::uint8_t requestId, int code)
{
    // This check spares building the text when tracing is off; copy tests again under its own
    // lock.
    if (!enabled())
        return;
    const Bytes data = LocalErrorCopy(requestId, code);
    copy(data);
}

}  // namespace vexa
