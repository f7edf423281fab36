/*
 * Keeps one record for the current stock and derives the band's header and the tile from it.
 * TakeSnapshot must come first: until then TakeTrade returns false and the Make methods null.
 * Changes to the record reach the readers of Header and Code only once a header made from it is
 * passed to Publish. headerLock_ covers just that published pair, not record_ or code_.
 */
#include "ui/app/CChildView/CurrentStock.h"

#include "common/charts/CChartSeries.h"
#include "common/packet/PacketTags.h"
#include "common/records/COVData.h"
#include "common/ui/tiles/TileModel.h"

namespace ovui {

CurrentStock::CurrentStock() = default;
// Defined here because the header only declares COVData, and unique_ptr needs the complete type to
// delete it.
CurrentStock::~CurrentStock() = default;

void CurrentStock::TakeSnapshot(const ov::Packet& snapshot, const std::u16string& code, const ov::HubView& hub)
{
    if (!record_)
        record_ = std::make_unique<ov::COVData>(snapshot, hub);
    else
        record_->Update(snapshot, hub);
    record_->shcode = code;
    // A snapshot without a name leaves the record's hname as it is.
    if (auto name = snapshot.GetTag(ov::tag::HNAME); !name.empty())
        record_->hname = name;
    code_ = code;
    // The tile draws the record's bars in the view's scale of the new stock.
    if (ov::CChartSeries* s = record_->series.get()) {
        std::lock_guard hold(*s);
        s->SetViewRange(s->viewEnd, s->viewStart);
    }
}

bool CurrentStock::TakeTrade(const ov::Packet& trade, const ov::HubView& hub)
{
    if (!record_)
        return false;
    // The trade's code is not compared here; IsCurrent is the test for that.
    record_->UpdateQuote(trade, hub);
    return true;
}

std::shared_ptr<StockHeader> CurrentStock::MakeHeader() const
{
    if (!record_)
        return nullptr;
    auto header = std::make_shared<StockHeader>();
    header->code = record_->shcode;
    header->name = record_->hname;
    // Without a quote the header keeps its defaults, such as price 0 and sign 3.
    if (record_->quote) {
        header->price = record_->quote->price;
        header->sign = record_->quote->sign;
        header->change = record_->quote->change;
        header->rate = record_->quote->changeRate;
        header->volume = record_->quote->volume;
    }
    return header;
}

std::shared_ptr<const ov::tiles::TileData> CurrentStock::MakeTile() const
{
    if (!record_)
        return nullptr;
    return std::make_shared<const ov::tiles::TileData>(ov::tiles::TileData::From(*record_));
}

void CurrentStock::Publish(std::shared_ptr<const StockHeader> header)
{
    std::lock_guard l(headerLock_);
    // The code is copied before the move below empties header; a null header clears both.
    codeCopy_ = header ? header->code : std::u16string();
    header_ = std::move(header);
}

std::shared_ptr<const StockHeader> CurrentStock::Header() const
{
    std::lock_guard l(headerLock_);
    // The returned pointer keeps this header alive even if Publish replaces it right after.
    return header_;
}

std::u16string CurrentStock::Code() const
{
    std::lock_guard l(headerLock_);
    return codeCopy_;
}

}  // namespace ovui
