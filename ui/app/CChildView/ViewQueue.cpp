#include "ui/app/CChildView/ViewQueue.h"

#include "common/link/PacketKinds.h"
#include "common/packet/PacketTags.h"

namespace ovui {
namespace {
std::u16string QuoteKey(const ov::Packet& p)
{
    if (p.GetGBN() != ov::kind::kQuote)
        return {};
    const std::u16string code = p.GetTag(ov::tag::STKCD);
    if (code.empty())
        return {};
    return p.GetTag(ov::tag::RES) + u'\n' + code;
}
}  // namespace

bool ViewQueue::Push(std::unique_ptr<ov::Packet> packet)
{
    std::u16string key = QuoteKey(*packet);
    if (!key.empty()) {
        if (auto it = waitingQuotes_.find(key); it != waitingQuotes_.end()) {
            entries_[static_cast<std::size_t>(it->second - entries_.front().seq)].packet = std::move(packet);
            return true;
        }
    }
    if (entries_.size() >= kMaxPackets) {
        ++dropped_;
        return false;
    }
    const std::uint64_t seq = nextSeq_++;
    if (!key.empty())
        waitingQuotes_.emplace(key, seq);
    entries_.push_back({seq, std::move(key), std::move(packet)});
    return true;
}

std::unique_ptr<ov::Packet> ViewQueue::Pop()
{
    if (entries_.empty())
        return nullptr;
    Entry e = std::move(entries_.front());
    entries_.pop_front();
    if (!e.key.empty())
        waitingQuotes_.erase(e.key);
    return std::move(e.packet);
}

void ViewQueue::Clear()
{
    entries_.clear();
    waitingQuotes_.clear();
}

}  // namespace ovui
