/*
 * Keeps the records in a map sorted by stock code, so Codes, ForEach and Views run in code order
 * and the arrival number travels in each record. Reset sets the category that Take then accepts.
 * Pointers from Find and Take last until the next Reset.
 */
#include "ui/core/hub/CategoryRecords.h"

#include "common/packet/PacketTags.h"

namespace ovui {

std::u16string CategoryRecords::Reset(ov::Category category)
{
    std::u16string codes = Codes();
    records_.clear();
    category_ = category;
    return codes;
}

std::u16string CategoryRecords::Codes() const
{
    std::u16string codes;
    for (const auto& [code, record] : records_)
        codes += code + u"|";
    return codes;
}

ov::COVData* CategoryRecords::Find(std::u16string_view code)
{
    auto it = records_.find(code);
    return it == records_.end() ? nullptr : it->second.get();
}

ov::COVData* CategoryRecords::Take(const ov::Packet& p, ov::Category kind, const ov::HubView& hub)
{
    if (kind != category_)
        return nullptr;
    // Reset leaves arrival_ alone; the first packet after it finds the map empty and restarts the
    // count here.
    if (records_.empty())
        arrival_ = 0;
    const auto code = p.GetTag(ov::tag::SHCODE);
    if (!p.Has(ov::tag::CPKT) || code.empty())
        return nullptr;
    auto it = records_.find(code);
    if (it != records_.end()) {
        it->second->Update(p, hub);
    } else {
        if (records_.size() >= kMaxRecords)
            return nullptr;
        it = records_.emplace(code, std::make_unique<ov::COVData>(p, hub)).first;
    }
    // Updates are renumbered too: A, B, then A again leaves B at 1 and A at 2.
    it->second->order = arrival_++;
    return it->second.get();
}

void CategoryRecords::ForEach(const std::function<void(ov::COVData&)>& f)
{
    for (auto& [code, record] : records_)
        f(*record);
}

std::vector<CategoryRecords::RecordView> CategoryRecords::Views() const
{
    std::vector<RecordView> out;
    out.reserve(records_.size());
    for (const auto& [code, r] : records_)
        out.push_back({code, r->quote ? r->quote->price : 0, r->prc, r->prc1, r->order, r->memo, r->pxrYmd});
    return out;
}

}  // namespace ovui
