#pragma once
// Readers of the broker's fixed-width reply blocks. Every field is clipped to the reply's data
// length: a field past the end reads as empty (numbers 0), a field cut by the end reads what is
// there, and row counts never promise more rows than the data holds. Pure, any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/records/CPKT.h"
#include "engine/records/AccountRecords.h"
#include "engine/records/CJanData.h"

namespace ove {

class ReplyBlock {
public:
    ReplyBlock(const char* data, int length)
        : data_(data ? std::string_view(data, length > 0 ? length : 0) : std::string_view())
    {}
    explicit ReplyBlock(std::string_view data) : data_(data) {}
    int Length() const { return static_cast<int>(data_.size()); }
    // ReadTrField of the part of [offset, offset + width) that lies inside the data.
    std::string Field(int offset, int width, int kind) const;
    std::int64_t Int64(int offset, int width) const;
    int Int(int offset, int width) const;
    double Double(int offset, int width) const;
    std::string Text(int offset, int width) const;
    // How many rows of `rowWidth` starting at `start` the data really holds, at most `claimed`.
    int Rows(int claimed, int start, int rowWidth) const;
    ReplyBlock Sub(int offset, int width) const;

private:
    std::string_view data_;
};

struct HoldingsReply {
    std::int64_t amount1 = 0, amount2 = 0, amount3 = 0, amount6 = 0;
    std::string nextKey;  // blanks removed; empty on the last page
    std::vector<CJanData> rows;
};
HoldingsReply ReadHoldings(const ReplyBlock& b);

struct AccountCheckReply {
    std::int64_t amount2 = 0, amount4 = 0, amount5 = 0, amount6 = 0, amount7 = 0;
};
AccountCheckReply ReadAccountCheck(const ReplyBlock& b);

std::vector<CCheData> ReadOrders(const ReplyBlock& b);
void ReadQuote(const ReplyBlock& b, ov::CPKT& quote);

// The order number of a CSPAT00600/00700/00800 reply; the orderable quantity of a CSPBQ00200 or
// CSPAQ00600 reply. 0 for other codes.
int ReadOrderNumber(std::string_view trCode, const ReplyBlock& b);
std::int64_t ReadOrderableQty(std::string_view trCode, const ReplyBlock& b);

}  // namespace ove
