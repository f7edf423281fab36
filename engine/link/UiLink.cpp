#include "engine/link/UiLink.h"

#include <openssl/crypto.h>

#include <cstdio>

#include "platform/process/ProcessControl.h"

namespace ove {

UiLink::UiLink(UiTransport& transport, std::string token) : transport_(transport), token_(std::move(token)) {}

UiLink::~UiLink()
{
    Stop();
}

bool UiLink::PresentToken(ovp::Hwnd sender, std::string_view token)
{
    if (!sender || token_.empty() || token.size() != token_.size() ||
        CRYPTO_memcmp(token.data(), token_.data(), token_.size()) != 0) {
        tokenRefusals_.note([&](unsigned skipped) {
            std::fprintf(stderr, "OVE1: link token refused from process %u (%u more unlogged)\n", sender.pid(),
                         skipped);
        });
        return false;
    }
    const std::uint64_t started = ovp::ProcessStartTime(static_cast<pid_t>(sender.pid()));
    if (started == 0)
        return false;  // gone already
    std::lock_guard lock(trustLock_);
    trustedPids_[sender.pid()] = started;
    return true;
}

bool UiLink::IsTrusted(ovp::Hwnd sender) const
{
    return sender && IsTrustedProcess(sender.pid());
}

bool UiLink::IsTrustedProcess(std::uint32_t pid) const
{
    std::lock_guard lock(trustLock_);
    const auto it = trustedPids_.find(pid);
    if (it == trustedPids_.end())
        return false;
    // The trust was given to that process, not to its pid: a later process under the same pid
    // (the user interface ended, something else started) gets none of it.
    if (ovp::ProcessStartTime(static_cast<pid_t>(pid)) != it->second) {
        trustedPids_.erase(it);
        return false;
    }
    return true;
}

void UiLink::NoteUiWindow(ovp::Hwnd sender)
{
    std::lock_guard lock(trustLock_);
    ui_ = sender;
}

ovp::Hwnd UiLink::UiWindow() const
{
    std::lock_guard lock(trustLock_);
    return ui_;
}

void UiLink::Start()
{
    std::lock_guard lock(queueLock_);
    if (running_)
        return;
    running_ = true;
    sender_ = std::thread([this] { SenderLoop(); });
}

void UiLink::Stop()
{
    {
        std::lock_guard lock(queueLock_);
        running_ = false;
    }
    queueCv_.notify_all();
    if (sender_.joinable())
        sender_.join();
    std::lock_guard lock(queueLock_);
    outgoing_.clear();
}

void UiLink::PostToUi(std::unique_ptr<ov::EnginePacket> packet)
{
    if (!packet)
        return;
    {
        std::lock_guard lock(queueLock_);
        outgoing_.push_back(std::move(packet));
    }
    queueCv_.notify_one();
}

std::size_t UiLink::Queued() const
{
    std::lock_guard lock(queueLock_);
    return outgoing_.size();
}

void UiLink::SenderLoop()
{
    while (true) {
        std::unique_ptr<ov::EnginePacket> packet;
        {
            std::unique_lock lock(queueLock_);
            queueCv_.wait(lock, [this] { return !running_ || !outgoing_.empty(); });
            if (!running_)
                return;
            packet = std::move(outgoing_.front());
            outgoing_.pop_front();
        }
        SendPacketToUi(*packet);
        // The packet dies here: it was handed over whole, nobody else holds it.
    }
}

ovp::Hwnd UiLink::ResolveTarget()
{
    ovp::Hwnd ui = UiWindow();
    if (!ui)
        return {};
    if (transport_.IsWindow(ui))
        return ui;
    // The user interface restarted: its window is found again by title, and the packet in hand
    // goes there instead of being dropped, provided the window belongs to a process that
    // presented the token (a stranger's window of the same title gets nothing).
    const ovp::Hwnd found = transport_.FindUiWindow();
    if (!found || !IsTrusted(found)) {
        std::fprintf(stderr, "OVE1: user interface window gone; packet not sent\n");
        return {};
    }
    NoteUiWindow(found);
    return found;
}

std::intptr_t UiLink::SendPieces(const ov::EnginePacket& packet, ovp::WPARAM code)
{
    std::lock_guard lock(sendLock_);
    const ovp::Hwnd to = ResolveTarget();
    if (!to)
        return -1;
    const std::string& text = packet.GetText();
    // The text and its NUL; the receiver reassembles up to the NUL.
    const std::string_view all(text.c_str(), text.size() + 1);
    ovp::LRESULT result = -1;
    for (std::size_t at = 0; at < all.size(); at += kMaxPiece) {
        const auto piece = all.substr(at, kMaxPiece);
        ovp::LRESULT r = 0;
        if (!transport_.SendCopyData(to, frame_, code, piece, kSendTimeout, &r)) {
            // Pieces are not acknowledged or retried: a receiver that does not take one in time
            // loses the rest of this packet, never the link.
            std::fprintf(stderr, "OVE1: copy-data to the user interface failed (code %lu)\n",
                         static_cast<unsigned long>(code));
            return -1;
        }
        result = r;
    }
    return result;
}

std::intptr_t UiLink::SendPacketToUi(const ov::EnginePacket& packet)
{
    return SendPieces(packet, kPacketCode);
}

std::intptr_t UiLink::SendPacketToUiSync(const ov::EnginePacket& packet)
{
    if (packet.GetText().size() + 1 > kMaxPiece) {
        std::fprintf(stderr, "OVE1: relay packet of %zu bytes does not fit one piece; not sent\n",
                     packet.GetText().size());
        return -1;
    }
    return SendPieces(packet, kRelayCode);
}

std::vector<ov::EnginePacket> UiLink::BuildHeldCodePackets(const std::vector<std::string>& codes)
{
    std::vector<ov::EnginePacket> out;
    auto make = [](const std::string& list) {
        ov::EnginePacket p(8003);
        p.AddTagInt64("EVT_SEQ", 1);
        p.AddTag("HOLD_STOCK", list);
        return p;
    };
    const std::size_t overhead = make({}).GetText().size();
    const std::size_t room = kMaxPiece - 1 - overhead;
    std::string list;
    for (const auto& code : codes) {
        if (code.size() > room)
            continue;  // cannot be a stock code
        const std::size_t grown = list.empty() ? code.size() : list.size() + 1 + code.size();
        if (grown > room) {
            out.push_back(make(list));
            list.clear();
        }
        if (!list.empty())
            list.push_back(',');
        list += code;
    }
    if (!list.empty() || out.empty())
        out.push_back(make(list));
    return out;
}

int UiLink::SendHeldCodes(const std::vector<std::string>& codes)
{
    int sent = 0;
    for (const auto& p : BuildHeldCodePackets(codes))
        if (SendPacketToUiSync(p) >= 0)
            ++sent;
    return sent;
}

}  // namespace ove
