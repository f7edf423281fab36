#include "ui/app/CChildView/ViewQueue.h"

#include <string_view>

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

// The stock code of a quote's key (QuoteKey).
std::u16string_view CodeOf(const std::u16string& key)
{
    return std::u16string_view(key).substr(key.find(u'\n') + 1);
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
    if (Size() >= kMaxPackets) {
        ++dropped_;
        return false;
    }
    const std::uint64_t seq = nextSeq_++;
    if (!key.empty()) {
        waitingQuotes_.emplace(key, seq);
        ++quotesOfCode_[std::u16string(CodeOf(key))];
    }
    entries_.push_back({seq, std::move(key), std::move(packet)});
    return true;
}

std::unique_ptr<ov::Packet> ViewQueue::Pop()
{
    DropTakenFront();
    if (entries_.empty())
        return nullptr;
    // Only a quote passes quotes, so the shown stock is asked for only when one waits in front,
    // and the queue is searched only when one of its quotes waits: a backlog of other stocks'
    // quotes is not walked at every take.
    const std::u16string code = shown_ && !entries_.front().key.empty() ? shown_() : std::u16string();
    if (!code.empty() && quotesOfCode_.contains(code)) {
        for (Entry& e : entries_) {
            if (!e.packet)
                continue;
            if (e.key.empty())
                break;  // quotes pass quotes only
            if (CodeOf(e.key) == code) {
                Forget(e.key);
                e.key.clear();
                ++taken_;
                std::unique_ptr<ov::Packet> packet = std::move(e.packet);
                DropTakenFront();
                return packet;
            }
        }
    }
    Entry e = std::move(entries_.front());
    entries_.pop_front();
    if (!e.key.empty())
        Forget(e.key);
    return std::move(e.packet);
}

void ViewQueue::Forget(const std::u16string& key)
{
    waitingQuotes_.erase(key);
    if (auto it = quotesOfCode_.find(std::u16string(CodeOf(key))); it != quotesOfCode_.end() && --it->second == 0)
        quotesOfCode_.erase(it);
}

void ViewQueue::DropTakenFront()
{
    while (!entries_.empty() && !entries_.front().packet) {
        entries_.pop_front();
        --taken_;
    }
}

void ViewQueue::Clear()
{
    entries_.clear();
    waitingQuotes_.clear();
    quotesOfCode_.clear();
    taken_ = 0;
}

}  // namespace ovui
