#pragma once
// The records of the stock-list category on screen: one per stock code, numbered in the order they
// arrived, up to a cap (the relay decides what it sends). Plain data: the hub's lock guards it.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"
#include "common/packet/PacketKind.h"
#include "common/records/COVData.h"
#include "common/records/HubView.h"

namespace ovui {

class CategoryRecords {
public:
    static constexpr std::size_t kMaxRecords = 10000;

    // A copy of a record's fields the lists show: price, alarm prices, memo, arrival.
    struct RecordView {
        std::u16string code;
        int price = 0;
        int prc = 0;
        int prc1 = 0;
        int order = 0;
        std::u16string memo;
        std::u16string pxrYmd;
    };

    ov::Category Category() const { return category_; }
    bool Shows(ov::Category category) const { return category_ == category; }
    // Drops every record and returns their codes, each followed by "|".
    std::u16string Reset(ov::Category category);
    std::u16string Codes() const;

    ov::COVData* Find(std::u16string_view code);
    // A record packet of category `kind`: a new record or an update of the held one, numbered as
    // the latest arrival. Null when the category is not on screen, the packet holds no record, or
    // a new record would pass the cap.
    ov::COVData* Take(const ov::Packet& p, ov::Category kind, const ov::HubView& hub);

    // The next record to arrive is numbered first again (the watch list it lists changed).
    void RestartArrival() { arrival_ = 0; }

    void ForEach(const std::function<void(ov::COVData&)>& f);
    std::vector<RecordView> Views() const;

private:
    ov::Category category_ = ov::category::kCurrent;
    int arrival_ = 0;
    std::map<std::u16string, std::unique_ptr<ov::COVData>, std::less<>> records_;
};

}  // namespace ovui
