#pragma once
// The main view's queue of packets waiting for its worker. Quotes are a feed: only a stock's
// latest one matters, so a quote of a code and feed (RES) that is still waiting is replaced where
// it stands by the later one; everything else keeps its place in order. A cap bounds what a flood
// can hold: past it a new packet is dropped and counted. Not thread-safe (the view's worker locks
// it).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "common/packet/Packet.h"
#include "common/packet/PacketWorker.h"

namespace ovui {

class ViewQueue final : public ov::PacketQueue {
public:
    static constexpr std::size_t kMaxPackets = 4096;

    // False when the packet was dropped (the queue is full).
    bool Push(std::unique_ptr<ov::Packet> packet) override;
    std::unique_ptr<ov::Packet> Pop() override;
    bool Empty() const override { return entries_.empty(); }
    std::size_t Size() const override { return entries_.size(); }
    std::size_t Dropped() const { return dropped_; }
    void Clear() override;

private:
    struct Entry {
        std::uint64_t seq;
        std::u16string key;  // empty: not a quote
        std::unique_ptr<ov::Packet> packet;
    };
    std::deque<Entry> entries_;
    std::unordered_map<std::u16string, std::uint64_t> waitingQuotes_;  // key -> seq of its entry
    std::uint64_t nextSeq_ = 0;
    std::size_t dropped_ = 0;
};

}  // namespace ovui
