#include "engine/link/UiLink.h"

#include <openssl/crypto.h>

#include <cstdio>

#include "common/packet/PacketTags.h"
#include "engine/EngineLog.h"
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
        tokenRefusals_.warn(kLog.name(), "link token refused from process %u", sender.pid());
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
    outgoingBytes_ = 0;
    replaceableQueued_.clear();
}

void UiLink::PostToUi(std::unique_ptr<ov::EnginePacket> packet)
{
    if (!packet)
        return;
    Entry entry;
    entry.kind = packet->GetGBN();
    entry.bytes = packet->GetText().size();
    if (IsReplaceable(entry.kind))
        entry.list = packet->GetTag(ov::tag::IDX);
    entry.packet = std::move(packet);
    {
        std::lock_guard lock(queueLock_);
        outgoingBytes_ += entry.bytes;
        if (IsReplaceable(entry.kind))
            ++replaceableQueued_[entry.list];
        outgoing_.push_back(std::move(entry));
        if (outgoing_.size() > kSoftQueue)
            TrimQueueLocked();
    }
    queueCv_.notify_one();
}

void UiLink::NoteMissedLocked(const Entry& entry)
{
    ++missed_;
    ++missedKinds_[entry.kind];
    if (IsReplaceable(entry.kind) && missedLists_.size() < 64)
        missedLists_.insert(entry.list);
}

void UiLink::EraseLocked(std::size_t at, bool missed)
{
    Entry& entry = outgoing_[at];
    outgoingBytes_ -= entry.bytes;
    if (IsReplaceable(entry.kind)) {
        auto it = replaceableQueued_.find(entry.list);
        if (it != replaceableQueued_.end() && --it->second == 0)
            replaceableQueued_.erase(it);
    }
    if (missed)
        NoteMissedLocked(entry);
    outgoing_.erase(outgoing_.begin() + static_cast<std::ptrdiff_t>(at));
}

void UiLink::TrimQueueLocked()
{
    // A list refresh replaced by a later one of the same list goes first: the user interface
    // loses nothing it would still show.
    const Entry& newest = outgoing_.back();
    if (IsReplaceable(newest.kind)) {
        auto it = replaceableQueued_.find(newest.list);
        if (it != replaceableQueued_.end() && it->second > 1) {
            for (std::size_t i = outgoing_.size() - 1; i-- > 0;) {
                if (outgoing_[i].kind == newest.kind && outgoing_[i].list == newest.list) {
                    EraseLocked(i, false);
                    break;
                }
            }
        }
    }
    // Over the hard bounds: the oldest packets a later query brings back.
    for (std::size_t i = 0; !replaceableQueued_.empty() && i < outgoing_.size() &&
                            (outgoing_.size() > kHardQueue || outgoingBytes_ > kHardBytes);) {
        if (IsReplaceable(outgoing_[i].kind))
            EraseLocked(i, true);
        else
            ++i;
    }
    // Only what must not be lost is left, and still too much: the oldest of it, so memory stays
    // bounded however long the user interface hangs.
    while (!outgoing_.empty() && (outgoing_.size() > kKeepQueue || outgoingBytes_ > 4 * kHardBytes))
        EraseLocked(0, true);
}

std::unique_ptr<ov::EnginePacket> UiLink::TakeMissedNoticeLocked()
{
    if (missed_ == 0)
        return nullptr;
    auto notice = std::make_unique<ov::EnginePacket>(kMissedKind);
    notice->AddTag(ov::tag::R_CODE, kMissedCode);
    notice->AddTag(ov::tag::R_MSG,
                   "화면이 응답하지 않아 " + std::to_string(missed_) + "건의 알림을 전달하지 못했습니다.");
    notice->AddTagInt64(ov::tag::FATAL, 0);
    notice->AddTagInt64(ov::tag::MISSED, static_cast<std::int64_t>(missed_));
    std::string kinds;
    for (const auto& [kind, n] : missedKinds_)
        kinds.append(kinds.empty() ? "" : ",")
            .append(std::to_string(ov::ToInt(kind)))
            .append(":")
            .append(std::to_string(n));
    notice->AddTag(ov::tag::MISSED_KINDS, kinds);
    std::string lists;
    for (const auto& l : missedLists_)
        lists += (lists.empty() ? "" : ",") + l;
    notice->AddTag(ov::tag::MISSED_IDX, lists);
    missed_ = 0;
    missedKinds_.clear();
    missedLists_.clear();
    return notice;
}

std::size_t UiLink::QueuedCount() const
{
    std::lock_guard lock(queueLock_);
    return outgoing_.size();
}

std::size_t UiLink::MissedForTesting() const
{
    std::lock_guard lock(queueLock_);
    return missed_;
}

void UiLink::SenderLoop()
{
    bool tellMissed = false;
    while (true) {
        std::unique_ptr<ov::EnginePacket> packet;
        {
            std::unique_lock lock(queueLock_);
            queueCv_.wait(lock, [&] { return !running_ || !outgoing_.empty() || (tellMissed && missed_ > 0); });
            if (!running_)
                return;
            // The user interface took the last packet: it learns first what it missed meanwhile.
            if (tellMissed)
                packet = TakeMissedNoticeLocked();
            if (!packet) {
                packet = std::move(outgoing_.front().packet);
                EraseLocked(0, false);
            }
        }
        const bool notice = packet->GetGBN() == kMissedKind && packet->GetTag(ov::tag::R_CODE) == kMissedCode;
        tellMissed = SendPacketToUi(*packet) >= 0;
        if (!tellMissed && notice) {
            // Not taken: it is told again, with what is missed from now on, at the next chance.
            std::lock_guard lock(queueLock_);
            missed_ += static_cast<std::size_t>(packet->GetTagInt64(ov::tag::MISSED, 0));
        }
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
        kLog.warn("user interface window gone; packet not sent");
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
    bool failed = false;
    for (std::size_t at = 0; at < all.size(); at += kMaxPiece) {
        const auto piece = all.substr(at, kMaxPiece);
        ovp::LRESULT r = 0;
        if (!transport_.SendCopyData(to, frame_, code, piece, sendTimeout_, &r)) {
            // A piece not taken in time is still delivered once the receiver gets to it, and the
            // receiver joins pieces up to the NUL: stopping here would leave it half a packet to
            // glue to the front of the next one. So the rest of the packet follows (each piece
            // with its own time-out) unless the window is gone, when nothing is left to glue to.
            failed = true;
            if (!transport_.IsWindow(to))
                break;
            continue;
        }
        result = r;
    }
    if (failed) {
        kLog.warn("copy-data to the user interface not taken in time (code %lu)", static_cast<unsigned long>(code));
        return -1;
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
        kLog.warn("relay packet of %zu bytes does not fit one piece; not sent", packet.GetText().size());
        return -1;
    }
    return SendPieces(packet, kRelayCode);
}

std::vector<ov::EnginePacket> UiLink::BuildHeldCodePackets(const std::vector<std::string>& codes)
{
    std::vector<ov::EnginePacket> out;
    auto make = [](const std::string& list) {
        ov::EnginePacket p(ov::kind::kHoldingsForRelay);
        p.AddTagInt64(ov::tag::EVT_SEQ, 1);
        p.AddTag(ov::tag::HOLD_STOCK, list);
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
