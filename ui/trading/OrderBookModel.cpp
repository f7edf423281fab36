/*
 * Keeps the order book of one stock up to date from snapshot and live packets and hands readers
 * finished copies. OnPacket changes book_, levelMap_ and fills_ under lock_, then Publish copies
 * the result and swaps it in under publishedLock_, so Snapshot() and State() do not wait for
 * parsing. The callbacks run after lock_ is released. A stock snapshot has to come first: it sets
 * the code by which live packets are accepted and fills levelMap_, the quantities by price that
 * extend the book beyond the ten live levels.
 */
#include "ui/trading/OrderBookModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/numbers/DecimalParse.h"
#include "common/numbers/TickSize.h"
#include "common/packet/PacketTags.h"
#include "common/records/RecordLine.h"
#include "platform/text/Lines.h"

namespace ovui {
namespace {

int IntField(const std::vector<std::u16string_view>& f, std::size_t i)
{
    return ov::ParseDecimalInt32(ov::RecordLine::Piece(f, i));
}

// Each line of a "\n" list. The relay writes bare "\n"; a CR before it is a line end too, never
// part of the last field.
template <class F>
void EachLine(std::u16string_view text, F take)
{
    for (const std::u16string_view line : ovp::SplitLines(text))
        take(line);
}

std::u16string Ascii(const char* format, int value)
{
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, format, value);
    // snprintf returns the length it wanted to write, or a negative number on failure, so the
    // clamp keeps the copy inside the buffer. "%06d" with 93015 gives "093015".
    return std::u16string(digits, digits + std::clamp(n, 0, int(sizeof digits) - 1));
}

// The newest trade is at the front, so cutting the end drops the oldest ones.
void TrimFills(std::vector<ov::grid::RowPtr>& fills)
{
    if (fills.size() > BookSnapshot::kMaxFills)
        fills.resize(BookSnapshot::kMaxFills);
}

}  // namespace

std::int64_t BookSnapshot::MasterInt(const char* tag) const
{
    return master ? master->GetTagInt64(tag, 0) : 0;
}

std::u16string BookSnapshot::MasterText(const char* tag) const
{
    return master ? master->GetTag(tag) : std::u16string();
}

// A zero price falls back to the base price, and a zero change is worked out from the two. With a
// base of 10000, a price of 10150 and no change, the change becomes 150; with no price either, the
// price becomes 10000 and the change stays 0. The rate is taken as sent.
ExpectedAuction ParseExpectedAuction(std::u16string_view text, int basePrice)
{
    const auto f = ov::RecordLine::Split(text, true);
    ExpectedAuction e;
    e.time.assign(ov::RecordLine::Piece(f, 0));
    e.price = IntField(f, 1);
    if (e.price == 0)
        e.price = basePrice;
    e.volume = ov::ParseDecimalInt64(ov::RecordLine::Piece(f, 2));
    e.sign = IntField(f, 3);
    e.change = IntField(f, 4);
    if (e.change == 0)
        e.change = std::abs(e.price - basePrice);
    e.rate = ov::ParseDecimalDouble(ov::RecordLine::Piece(f, 5));
    return e;
}

// Both published objects exist from the start, so a reader gets an empty book and not a null
// pointer before the first packet.
OrderBookModel::OrderBookModel(const OrderBookHub& hub)
    : hub_(hub), published_(std::make_shared<BookSnapshot>()), state_(std::make_shared<OrderBookState>())
{}

// The returned snapshot is const and is replaced, not altered, by later packets; a reader may keep
// it as long as it likes. Snapshot() and State() lock separately, so two calls in a row can come
// from different publications.
std::shared_ptr<const BookSnapshot> OrderBookModel::Snapshot() const
{
    std::lock_guard l(publishedLock_);
    return published_;
}

std::shared_ptr<const OrderBookState> OrderBookModel::State() const
{
    std::lock_guard l(publishedLock_);
    return state_;
}

// Call with lock_ held, since it reads and counts up book_. The copies are made before
// publishedLock_ is taken, and the locks are always nested in this order.
void OrderBookModel::Publish()
{
    ++book_.serial;
    auto copy = std::make_shared<const BookSnapshot>(book_);
    auto state = std::make_shared<OrderBookState>();
    state->code = book_.code;
    state->price = book_.quote.price;
    state->bestOffer = book_.quote.askPrice;
    state->bestBid = book_.quote.bidPrice;
    state->master = book_.master;
    state->clickedPrice = book_.clickedPrice;
    state->holding = book_.holding;
    std::lock_guard l(publishedLock_);
    published_ = std::move(copy);
    state_ = std::move(state);
}

void OrderBookModel::SetHolding(std::optional<CJanData> holding)
{
    {
        std::lock_guard l(lock_);
        book_.holding = std::move(holding);
        Publish();
    }
    // Called outside the block above so that a handler can come back into the model without
    // meeting a lock_ that is still held.
    if (changed)
        changed();
}

void OrderBookModel::SetClickedPrice(int price)
{
    {
        std::lock_guard l(lock_);
        book_.clickedPrice = price;
        Publish();
    }
    if (changed)
        changed();
}

void OrderBookModel::OnPacket(const ov::Packet& packet)
{
    const ov::PacketKind kind = packet.GetGBN();
    // Mini chart packets go straight to their handler and touch neither the book nor the lock.
    if (kind == ov::kind::kMiniChart) {
        if (pxrData)
            pxrData(packet);
        return;
    }
    if (kind != ov::kind::kStockSnapshot && kind != ov::kind::kQuote)
        return;
    // What the callbacks need is collected in these locals under the lock, because another packet
    // may change the book once it is released.
    std::optional<std::array<std::int64_t, 3>> sampled;
    PacketPtr held, entry;
    std::u16string code;
    {
        std::lock_guard l(lock_);
        if (kind == ov::kind::kStockSnapshot) {
            OnSnapshot(packet);
        } else {
            // The feed of another stock (or of none yet) is not this book's.
            if (book_.code.empty() || packet.GetTag(ov::tag::STKCD) != book_.code)
                return;
            const std::u16string res = packet.GetTag(ov::tag::RES);
            if (res == u"HOGA") {
                // OnLevels and ContinueSide only ever raise maxQty, so it starts from 0 for each
                // new book. Continue must follow OnLevels because it goes on from the counts found
                // there.
                book_.maxQty = book_.bidCount = book_.askCount = 0;
                OnLevels(packet.GetTag(ov::tag::DATA));
                Continue(false);
                // Taken after OnLevels, so the totals are the new ones. The time goes out as a
                // number: "093015" becomes 93015.
                sampled = {{ov::ParseDecimalInt32(book_.timeText), book_.quote.stot, book_.quote.btot}};
            } else if (res == u"CPRC") {
                OnTrade(packet);
            } else if (res == u"JHO") {
                book_.jhoText = packet.GetTag(ov::tag::DATA);
                if (!book_.jhoText.empty())
                    OnAfterHours(book_.jhoText);
            } else if (res == u"UHO") {
                book_.uhoText = packet.GetTag(ov::tag::DATA);
            } else if (res == u"YK") {
                book_.ykText = packet.GetTag(ov::tag::DATA);
            } else {
                // An unknown kind of live packet leaves without a new serial or a change notice.
                return;
            }
        }
        // Comes after each update and before Publish, since an order book line may just have put
        // its own time into timeText.
        FollowExpectedTime();
        Publish();
        // Moving the pointers out leaves the members null, so masterChanged runs only for a
        // snapshot that replaced the master.
        held = std::move(heldMaster_);
        entry = std::move(newMaster_);
        code = book_.code;
    }
    if (entry && masterChanged)
        masterChanged(code, held, entry);
    if (sampled && sample)
        sample(int((*sampled)[0]), (*sampled)[1], (*sampled)[2]);
    if (changed)
        changed();
}

void OrderBookModel::OnSnapshot(const ov::Packet& p)
{
    BookSnapshot& b = book_;
    b.code = p.GetTag(ov::tag::SHCODE);
    b.todayText = Ascii("%d", hub_.TradingDate());

    b.master = hub_.FindStock(b.code);
    if (b.master)
        b.basePrice = int(b.master->GetTagInt64(ov::tag::KPRC, 0));

    // Starts from a fresh quote so that no field of the previous stock survives where the new line
    // has none.
    b.quote = ov::CPKT();
    b.quote.stkcd = std::string(b.code.begin(), b.code.end());
    b.quote.ParseFields(p.GetTag(ov::tag::CPKT), u'|');

    // The base is the previous close the quote implies; a quote without a price implies none,
    // and then the master keeps its base and limits.
    const int change = b.quote.changeRate < 0 ? -b.quote.change : b.quote.change;
    // The change is unsigned in use and takes its sign from the rate: 10150 with a change of 150
    // and a positive rate gives 10000, and so does 9850 with 150 and a negative rate.
    const int base = b.quote.price - change;
    if (base > 0 && base != b.basePrice) {
        b.basePrice = base;
        const int market = int(b.MasterInt(ov::tag::MARKET));
        const int etf = int(b.MasterInt(ov::tag::ETFGUBUN));
        const auto [upper, lower] = ov::DailyPriceLimits(base, market, etf);
        if (b.master) {
            // The master came from the hub and may be in use elsewhere, so a copy gets the new
            // base and limits. The old and the new entry are both kept for masterChanged, which
            // OnPacket calls after unlocking.
            auto entry = std::make_shared<ov::Packet>(*b.master);
            entry->SetTagInt64(ov::tag::KPRC, base);
            entry->SetTagInt64(ov::tag::UPLMTPRICE, upper);
            entry->SetTagInt64(ov::tag::DNLMTPRICE, lower);
            heldMaster_ = std::exchange(b.master, std::move(entry));
            newMaster_ = b.master;
        }
    }

    levelMap_.clear();
    EachLine(p.GetTag(ov::tag::HMAP), [&](std::u16string_view line) {
        if (line.size() <= 10)
            return;
        ov::HOGA level;
        level.Parse(line);
        // Keyed by price; a later line with the same price replaces the earlier one.
        levelMap_[level.price] = std::move(level);
    });

    b.maxQty = b.bidCount = b.askCount = 0;
    // Stands in when HPKT is too short for OnLevels to read; otherwise the time from that line
    // replaces it.
    b.timeText = Ascii("%06d", b.quote.time);
    OnLevels(p.GetTag(ov::tag::HPKT));
    // OnLevels has just measured the totals against those of the quote in the same snapshot, which
    // is no change over time. This reset therefore has to follow it.
    b.bidTotalChange = b.askTotalChange = 0;
    Continue(true);

    // The relay may send a whole day of trades; the list shows the latest, as the live feed does.
    fills_.clear();
    EachLine(p.GetTag(ov::tag::CMAP), [&](std::u16string_view line) {
        if (line.empty() || fills_.size() >= BookSnapshot::kMaxFills)
            return;
        ov::CPKT trade;
        trade.ParseFields(line, u'|');
        fills_.push_back(ov::grid::MakeRow(std::move(trade)));
    });
    if (!fills_.empty()) {
        const auto& first = std::get<ov::CPKT>(*fills_.front());
        // If the totals differ from those of the newest listed trade, the quote itself goes on top
        // as the latest row. OnLevels may already have replaced the quote's totals with those from
        // HPKT, so the comparison depends on this order.
        if (first.tradeVolume > 0 && (first.btot != b.quote.btot || first.stot != b.quote.stot)) {
            fills_.insert(fills_.begin(), ov::grid::MakeRow(b.quote));
            TrimFills(fills_);
        }
    }
    // Published snapshots share the list they were given, so each change makes a new vector and
    // leaves theirs alone.
    b.fills = std::make_shared<const std::vector<ov::grid::RowPtr>>(fills_);

    b.ykText = p.GetTag(ov::tag::YK);
    b.uhoText = p.GetTag(ov::tag::UHO);
    b.jhoText = p.GetTag(ov::tag::JHO);
    // Another stock's after-hours totals are not this one's.
    b.ahBidQty = b.ahAskQty = b.ahBidChange = b.ahAskChange = 0;
    if (!b.jhoText.empty())
        OnAfterHours(b.jhoText);
    b.name = b.master ? b.master->GetTag(ov::tag::HNAME) : p.GetTag(ov::tag::HNAME);
}

// Field 0 is the time, then each level takes four fields: ask price, bid price, ask quantity, bid
// quantity. Level 3 has k = 8 and so fields 9 to 12; level 10 ends at 40. Fields 41 and 42 are the
// ask and bid totals and 43 the phase. A line under 20 characters changes nothing.
void OrderBookModel::OnLevels(std::u16string_view line)
{
    if (line.size() < 20)
        return;
    BookSnapshot& b = book_;
    const auto f = ov::RecordLine::Split(line, true);
    std::u16string time(ov::RecordLine::Piece(f, 0));
    if (time.size() < 6)
        time.insert(time.begin(), u'0');
    b.timeText = time;
    b.askCount = b.bidCount = 0;
    std::int64_t askSum = 0, bidSum = 0;
    for (int n = 1; n <= 10; ++n) {
        const std::size_t i = std::size_t(n - 1);
        const std::size_t k = std::size_t(4 * (n - 1));
        const int a = IntField(f, 1 + k), bid = IntField(f, 2 + k);
        const int aq = IntField(f, 3 + k), bq = IntField(f, 4 + k);
        if (a > 0) {
            ov::HOGA& row = b.asks[i];
            row.price = a;
            // Ask quantities live in qty2 and bid quantities in qty, here and in levelMap_;
            // ContinueSide relies on it.
            row.qty2 = aq;
            row.qty = 0;
            row.time = time;
            row.qtyChange = 0;
            askSum += aq;
            if (auto it = levelMap_.find(a); it != levelMap_.end()) {
                ov::HOGA& entry = it->second;
                // A snapshot entry (a long time text) has no earlier real-time quantity to differ from.
                entry.qtyChange = row.qtyChange = entry.time.size() >= 7 ? 0 : aq - entry.qty2;
                entry.time = time;
                entry.qty2 = aq;
                // Clearing the bid side matters when a price crosses over: ContinueSide would
                // otherwise still list the old bid quantity at what is now an ask.
                entry.qty = 0;
            }
            // The number of the deepest level with a price, which is where Continue goes on from.
            b.askCount = n;
        }
        if (bid > 0) {
            ov::HOGA& row = b.bids[i];
            row.price = bid;
            row.qty = bq;
            row.qty2 = 0;
            row.time = time;
            row.qtyChange = 0;
            bidSum += bq;
            if (auto it = levelMap_.find(bid); it != levelMap_.end()) {
                ov::HOGA& entry = it->second;
                // A bid of 500 that now stands at 620 gives 120. The six-digit time stored next
                // makes the entry a live one, so the following update is compared with 620.
                entry.qtyChange = row.qtyChange = entry.time.size() >= 7 ? 0 : bq - entry.qty;
                entry.time = time;
                entry.qty = bq;
                entry.qty2 = 0;
            }
            b.bidCount = n;
        }
        b.maxQty = std::max({b.maxQty, aq, bq});
    }
    // A missing or zero total is replaced by the sum over the ask levels that have a price.
    const std::int64_t askTotal = IntField(f, 41) > 0 ? ov::ParseDecimalInt64(ov::RecordLine::Piece(f, 41)) : askSum;
    // Has to be taken before the next line overwrites the previous total.
    b.askTotalChange = askTotal - b.quote.stot;
    b.quote.stot = askTotal;
    const std::int64_t bidTotal = IntField(f, 42) > 0 ? ov::ParseDecimalInt64(ov::RecordLine::Piece(f, 42)) : bidSum;
    b.bidTotalChange = bidTotal - b.quote.btot;
    b.quote.btot = bidTotal;
    b.phase = IntField(f, 43);
}

// The step depends on the stock's market and ETF class; without a master both are passed as 0.
int OrderBookModel::StepUp(int price) const
{
    return ov::NextPriceUp(price, int(book_.MasterInt(ov::tag::MARKET)), int(book_.MasterInt(ov::tag::ETFGUBUN)));
}

int OrderBookModel::StepDown(int price) const
{
    // From 10,000 (tick 50) the next lower price is 9,990 (tick 10): no valid level is passed over.
    return ov::NextPriceDown(price, int(book_.MasterInt(ov::tag::MARKET)), int(book_.MasterInt(ov::tag::ETFGUBUN)));
}

// Fills the rows below the live levels from levelMap_. Price 0 marks an empty row; its quantities
// are not cleared, so a row has to be judged by its price.
void OrderBookModel::Continue(bool snapshot)
{
    BookSnapshot& b = book_;
    for (int i = b.askCount; i < BookSnapshot::kRows; ++i)
        b.asks[std::size_t(i)].price = b.asks[std::size_t(i)].qtyChange = 0;
    for (int i = b.bidCount; i < BookSnapshot::kRows; ++i)
        b.bids[std::size_t(i)].price = b.bids[std::size_t(i)].qtyChange = 0;
    // Goes on one tick beyond the deepest live bid, so 9,960 with a tick of 10 starts at 9,950.
    // With no live bid it starts at the quote's best bid itself; the ask side mirrors this
    // upwards.
    const int bidStart = b.bidCount == 0 ? b.quote.bidPrice : StepDown(b.bids[std::size_t(b.bidCount - 1)].price);
    ContinueSide(b.bids, b.bidCount, bidStart, true, snapshot);
    const int askStart = b.askCount == 0 ? b.quote.askPrice : StepUp(b.asks[std::size_t(b.askCount - 1)].price);
    ContinueSide(b.asks, b.askCount, askStart, false, snapshot);
}

void OrderBookModel::ContinueSide(std::array<ov::HOGA, BookSnapshot::kRows>& rows, int count, int start, bool bids,
                                  bool snapshot)
{
    int n = count;
    int p = start;
    // Looks at no more than 100 prices, so a sparse map cannot keep the loop going. Prices without
    // a known quantity on this side take no row: if 9,950 has none and 9,940 has 300, the next row
    // is 9,940.
    for (int steps = 0; steps < 100 && n < BookSnapshot::kRows && p > 0; ++steps) {
        if (auto it = levelMap_.find(p); it != levelMap_.end()) {
            const int qty = bids ? it->second.qty : it->second.qty2;
            if (qty > 0) {
                // Remembered quantities count towards maxQty only in a snapshot without live
                // levels on this side, and then only for the first ten rows.
                if (snapshot && count == 0 && n < 10)
                    book_.maxQty = std::max(book_.maxQty, qty);
                rows[std::size_t(n++)] = it->second;
            }
        }
        p = bids ? StepDown(p) : StepUp(p);
    }
}

// The trade is parsed into the running quote first, and a copy of that quote becomes the newest
// row.
void OrderBookModel::OnTrade(const ov::Packet& p)
{
    book_.quote.Parse(&p);
    fills_.insert(fills_.begin(), ov::grid::MakeRow(book_.quote));
    TrimFills(fills_);
    book_.fills = std::make_shared<const std::vector<ov::grid::RowPtr>>(fills_);
}

void OrderBookModel::OnAfterHours(std::u16string_view text)
{
    BookSnapshot& b = book_;
    // While the hub's check returns true the after-hours figures are held at zero, whatever the
    // text says.
    if (hub_.CheckMarketStatus()) {
        b.ahAskQty = b.ahBidQty = b.ahAskChange = b.ahBidChange = 0;
        return;
    }
    const auto f = ov::RecordLine::Split(text, true);
    b.ahAskQty = IntField(f, 1);
    b.ahBidQty = IntField(f, 2);
    b.ahAskChange = IntField(f, 3);
    b.ahBidChange = IntField(f, 4);
}

// While Expecting() holds, the book's time is the first field of ykText.
void OrderBookModel::FollowExpectedTime()
{
    if (book_.Expecting())
        book_.timeText = ParseExpectedAuction(book_.ykText, book_.basePrice).time;
}

// Changes the packet only if there is a master and the text contains the closing </PKT>; otherwise
// it is left as it came.
void OrderBookModel::ApplyMasterName(ov::Packet& snapshot, const ov::Packet* master)
{
    if (!master || snapshot.GetText().find(u"</PKT>") == std::u16string::npos)
        return;
    snapshot.SetFreeTag(ov::tag::HNAME, master->GetTag(ov::tag::HNAME));
}

}  // namespace ovui
