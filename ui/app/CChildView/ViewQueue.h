#pragma once
// The main view's queue of packets waiting for its worker. Quotes are a feed: only a stock's
// latest one matters, so a quote of a code and feed (RES) that is still waiting is replaced where
// it stands by the later one; everything else keeps its place in order. The shown stock's quote
// goes first among the quotes waiting before the next other packet: a read of the whole market
// reaches the book without waiting for every other stock's quote, and no quote ever passes a
// packet of another kind (a snapshot, a reply, a change of the shown stock). A cap bounds what a
// flood can hold: past it a new packet is dropped and counted. Not thread-safe (the view's worker
// locks it).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "common/packet/Packet.h"
#include "common/packet/PacketWorker.h"

namespace ovui {

class ViewQueue final : public ov::PacketQueue {
public:
    static constexpr std::size_t kMaxPackets = 4096;

    // `shown` names the shown stock's code (any thread; empty: none).
    explicit ViewQueue(std::function<std::u16string()> shown = {}) : shown_(std::move(shown)) {}

    // False when the packet was dropped (the queue is full).
    bool Push(std::unique_ptr<ov::Packet> packet) override;
    std::unique_ptr<ov::Packet> Pop() override;
    bool Empty() const override { return Size() == 0; }
    std::size_t Size() const override { return entries_.size() - taken_; }
    std::size_t Dropped() const { return dropped_; }
    void Clear() override;

private:
    struct Entry {
        std::uint64_t seq;
        std::u16string key;  // empty: not a quote
        std::unique_ptr<ov::Packet> packet;
    };
    // Removes the entries at the front whose packet went ahead of its turn.
    void DropTakenFront();
    // A waiting quote leaves the queue.
    void Forget(const std::u16string& key);

    const std::function<std::u16string()> shown_;
    std::deque<Entry> entries_;  // a packet taken ahead of its turn leaves its entry, empty
    std::size_t taken_ = 0;      // such entries
    std::unordered_map<std::u16string, std::uint64_t> waitingQuotes_;  // key -> seq of its entry
    std::unordered_map<std::u16string, std::size_t> quotesOfCode_;     // code -> its quotes waiting
    std::uint64_t nextSeq_ = 0;
    std::size_t dropped_ = 0;
};

}  // namespace ovui
