#pragma once
// The stock master the relay sends: every stock's packet by its code, and the stocks in name order
// (the order the stock pickers list them in). Only the hub's dispatch thread changes it, and it
// builds the next master aside without a lock (Read); readers wait only for the swap under the
// hub's lock, and the old master is freed after that lock.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"

namespace ovui {

class StockMaster {
public:
    using PacketPtr = std::shared_ptr<const ov::Packet>;

    PacketPtr Find(std::u16string_view code) const;
    const std::vector<PacketPtr>& ByName() const { return byName_; }
    std::size_t Size() const { return byName_.size(); }

    // This master with a master packet's lines applied: a stock sent again takes the place of its
    // held text (readers keep their snapshot); a new stock goes into the name order after the
    // equal names already there or, with `appendNew`, at the end in the lines' order (the first
    // load, which comes sorted). Null when the lines held no stock.
    std::unique_ptr<StockMaster> Read(std::u16string_view lines, bool appendNew) const;
    // Puts `entry` in the place of the code's entry, which it returns (null, and nothing changed,
    // when the code is not in the master). The entry must keep the code and the name.
    PacketPtr Replace(std::u16string_view code, PacketPtr entry);
    void Swap(StockMaster& other) noexcept;

private:
    // Names as the name order compares them (UTF-8, ASCII letters folded to lower case, so that a
    // byte comparison is the case-free one), in one buffer: key i ends at ends[i].
    class Keys {
    public:
        std::string_view operator[](std::size_t i) const
        {
            const std::uint32_t from = i == 0 ? 0 : ends_[i - 1];
            return std::string_view(chars_).substr(from, ends_[i] - from);
        }
        void Add(std::string_view key);
        void AddName(std::u16string_view name);
        void Reserve(std::size_t keys, std::size_t chars);
        std::size_t Chars() const { return chars_.size(); }
        void Swap(Keys& other) noexcept;

    private:
        std::string chars_;
        std::vector<std::uint32_t> ends_;
    };

    std::map<std::u16string, PacketPtr, std::less<>> codes_;
    std::vector<PacketPtr> byName_;
    Keys keys_;
};

}  // namespace ovui
