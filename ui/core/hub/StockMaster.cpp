#include "ui/core/hub/StockMaster.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "common/packet/PacketTags.h"
#include "common/packet/TextSearch.h"
#include "platform/text/Codepage.h"
#include "ui/core/hub/HubText.h"

namespace ovui {
namespace {

std::u16string_view CodeOf(const ov::Packet& stock)
{
    return stock.GetTagView(ov::tag::SHCODE);
}

std::u16string_view NameOf(const ov::Packet& stock)
{
    return stock.GetTagView(ov::tag::HNAME);
}

}  // namespace

void StockMaster::Keys::Add(std::string_view key)
{
    chars_.append(key);
    ends_.push_back(static_cast<std::uint32_t>(chars_.size()));
}

void StockMaster::Keys::AddName(std::u16string_view name)
{
    const std::size_t from = chars_.size();
    chars_ += ovp::Utf16ToUtf8(name);
    for (std::size_t i = from; i < chars_.size(); ++i)
        if (chars_[i] >= 'A' && chars_[i] <= 'Z')
            chars_[i] = static_cast<char>(chars_[i] + 32);
    ends_.push_back(static_cast<std::uint32_t>(chars_.size()));
}

void StockMaster::Keys::Reserve(std::size_t keys, std::size_t chars)
{
    ends_.reserve(keys);
    chars_.reserve(chars);
}

void StockMaster::Keys::Swap(Keys& other) noexcept
{
    chars_.swap(other.chars_);
    ends_.swap(other.ends_);
}

StockMaster::PacketPtr StockMaster::Find(std::u16string_view code) const
{
    auto it = codes_.find(code);
    return it == codes_.end() ? nullptr : it->second;
}

StockMaster::PacketPtr StockMaster::Replace(std::u16string_view code, PacketPtr entry)
{
    const auto it = codes_.find(code);
    if (it == codes_.end())
        return nullptr;
    PacketPtr held = std::move(it->second);
    it->second = entry;
    // The name order holds the same entry; its name, and so its place and key, is unchanged.
    const auto byName = std::find(byName_.begin(), byName_.end(), held);
    if (byName != byName_.end())
        *byName = std::move(entry);
    return held;
}

void StockMaster::Swap(StockMaster& other) noexcept
{
    codes_.swap(other.codes_);
    byName_.swap(other.byName_);
    keys_.Swap(other.keys_);
}

std::unique_ptr<StockMaster> StockMaster::Read(std::u16string_view lines, bool appendNew) const
{
    auto next = std::make_unique<StockMaster>();
    next->codes_ = codes_;
    // Each new stock's name is converted once, and the new stocks go in by one sort and one merge,
    // which leaves the same order as inserting them one by one after the equal names there.
    std::vector<PacketPtr> added;
    Keys addedKeys;
    addedKeys.Reserve(lines.size() / 64, lines.size() / 16);
    std::unordered_map<const ov::Packet*, PacketPtr> replaced;  // held packet -> its new text
    ForEachLine(lines, [&](std::u16string_view line) {
        auto stock = std::make_shared<const ov::Packet>(line);
        const auto code = CodeOf(*stock);
        if (auto it = next->codes_.find(code); it != next->codes_.end()) {
            if (auto held = codes_.find(code); held != codes_.end()) {
                replaced[held->second.get()] = stock;
            } else {
                // Sent twice in one master (rare): the first copy's entry takes the new text.
                std::replace(added.begin(), added.end(), it->second, stock);
            }
            it->second = std::move(stock);
            return;
        }
        // Masters come in code order: the end is the usual place (a wrong hint costs an ordinary insert).
        next->codes_.emplace_hint(next->codes_.end(), std::u16string(code), stock);
        addedKeys.AddName(NameOf(*stock));
        added.push_back(std::move(stock));
    });
    if (added.empty() && replaced.empty())
        return nullptr;

    auto& byName = next->byName_;
    auto& keys = next->keys_;
    byName.reserve(byName_.size() + added.size());
    keys.Reserve(byName_.size() + added.size(), keys_.Chars() + addedKeys.Chars());
    auto keepHeld = [&](std::size_t i) {
        const auto r = replaced.empty() ? replaced.end() : replaced.find(byName_[i].get());
        if (r == replaced.end()) {
            byName.push_back(byName_[i]);
            keys.Add(keys_[i]);
        } else {
            byName.push_back(r->second);
            keys.AddName(NameOf(*r->second));
        }
    };
    auto addNew = [&](std::uint32_t n) {
        byName.push_back(std::move(added[n]));
        keys.Add(addedKeys[n]);
    };
    std::vector<std::uint32_t> order(added.size());
    std::iota(order.begin(), order.end(), 0u);
    std::size_t i = 0;
    if (!appendNew) {
        // Positions are sorted rather than the entries; equal names keep the lines' order.
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = addedKeys[a].compare(addedKeys[b]);
            return c < 0 || (c == 0 && a < b);
        });
        for (const auto n : order) {
            const std::string_view key = addedKeys[n];
            while (i < byName_.size() && !(key < keys_[i]))
                keepHeld(i++);
            addNew(n);
        }
    }
    while (i < byName_.size())
        keepHeld(i++);
    if (appendNew)
        for (const auto n : order)
            addNew(n);
    return next;
}

}  // namespace ovui
