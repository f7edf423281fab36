/*
 * Builds, reads, checks and writes the column packets that describe a grid's header. Loading turns
 * a layout file's text into packets and accepts the list whole or not at all; failing that, the
 * default set is built from the tables in the code. Packets stay the stored form throughout, and a
 * Column is decoded from one whenever its values are needed. The notice functions share one
 * mutex-guarded record of the sink and the texts waiting for it, the only state kept between
 * calls.
 */
#include "common/ui/grid/GridColumns.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/ui/grid/GridRecords.h"
#include "platform/text/TextFile.h"

namespace ov::grid {

// The arguments come in a different order from the tags added below, and four plain ints in a row
// mean that a swapped pair still compiles.
Packet MakeColumnPacket(std::u16string_view label, int width, int order, int fixed, int align)
{
    Packet p(ov::kind::kPlain);
    p.AddTag(ov::tag::TXT, label);
    p.AddTagInt64(ov::tag::WIDTH, width);
    p.AddTagInt64(ov::tag::ALIGN, align);
    p.AddTagInt64(ov::tag::FIXED, fixed);
    p.AddTagInt64(ov::tag::IORDER, order);
    return p;
}

Column ColumnFromPacket(const Packet& packet, int position)
{
    Column c;
    c.label = packet.GetTag(ov::tag::TXT);
    c.width = static_cast<int>(packet.GetTagInt64(ov::tag::WIDTH, 0));
    c.align = static_cast<int>(packet.GetTagInt64(ov::tag::ALIGN, 0));
    c.fixed = packet.GetTagInt64(ov::tag::FIXED, 0) == 1;
    const std::int64_t order = packet.GetTagInt64(ov::tag::IORDER, 0);
    // A column at position 3 with IORDER -1 gets order 3. A missing IORDER reads 0 instead, so two
    // columns without the tag both claim 0 and LayoutIsSound refuses the list.
    c.order = order < 0 ? position : static_cast<int>(order);
    return c;
}

std::vector<Column> ColumnsOf(const std::vector<Packet>& packets)
{
    std::vector<Column> out;
    for (std::size_t i = 0; i < packets.size(); ++i)
        out.push_back(ColumnFromPacket(packets[i], static_cast<int>(i)));
    return out;
}

namespace {

// One row of a default table; display order and alignment are absent because Build supplies them.
// The label is a bare pointer, so its text must outlive the Build call, as string literals do.
struct Spec {
    const char16_t* label;
    int width;
    bool fixed;
};

std::vector<Packet> Build(const std::vector<Spec>& specs)
{
    std::vector<Packet> out;
    int i = 0;
    // The running index becomes the display order, giving 0..n-1 without gaps, which is what
    // LayoutIsSound demands of a list.
    for (const Spec& s : specs)
        out.push_back(MakeColumnPacket(s.label, s.width, i++, s.fixed ? 1 : 0, kAlignCentre));
    return out;
}

// The push order is the display order, so each optional column shifts those after it: for
// kMaterial, 재료일자 is at 4, 포착가 at 5 and 현재가 at 6, while with no optional column 현재가 is at 3.
std::vector<Packet> StockListColumns(int subType)
{
    const Category sub{subType};  // a stock list's sub-type is its category
    std::vector<Spec> s;
    s.push_back({u"@OV", 32, true});
    s.push_back({u"종목명", 100, false});
    if (sub == category::kSurge || sub == category::kBox || sub == category::kMaterial)
        s.push_back({u"임박", 35, true});
    s.push_back({u"역상", 35, true});
    if (sub == category::kAlarms) {
        s.push_back({u"알람가1", 80, false});
        s.push_back({u"알람가2", 80, false});
    }
    if (sub == category::kMaterial)
        s.push_back({u"재료일자", 80, false});
    if (sub == category::kSurge || sub == category::kBox || sub == category::kMaterial)
        s.push_back({u"포착가", 80, false});
    if (sub == category::kNewListing)
        s.push_back({u"상장일", 80, false});
    s.push_back({u"현재가", 80, false});
    s.push_back({u"등락률", 80, false});
    s.push_back({u"대비", 60, false});
    s.push_back({u"거래량", 80, false});
    s.push_back({u"매수강도", 60, false});
    if (sub == category::kFavorites || sub == category::kAlarms || sub == category::kClosePrices)
        s.push_back({u"메모", 160, false});
    return Build(s);
}

}  // namespace

// A sub-type without a case here is treated as a stock list category, so the result is never
// empty: one that matches no category test there still gets the eight common columns.
std::vector<Packet> DefaultColumns(int subType)
{
    switch (subType) {
    case kSubBalance:
    case kSubBalance2:
        // The percent sign in 수익률(％) is the full-width character. Cells are chosen by label, so an
        // ASCII % here would be a different column.
        return Build({{u"@STG", 32, true},
                      {u"종목명", 110, false},
                      {u"평가손익", 80, false},
                      {u"수익률(％)", 80, false},
                      {u"매입단가", 80, false},
                      {u"현재가", 80, false},
                      {u"손절가", 80, false},
                      {u"1차목표가", 80, false},
                      {u"보유가", 80, false},
                      {u"매입총액", 80, false},
                      {u"보유수량", 80, false},
                      {u"가능수량", 80, false},
                      {u"대출일", 80, false},
                      {u"만기일", 80, false}});
    case kSubAutoTrade:
        return Build({{u"@STG", 32, true},
                      {u"@DEL", 32, true},
                      {u"종목명", 110, false},
                      {u"목표수량", 80, false},
                      {u"주문수량", 80, false},
                      {u"매수범위", 80, false},
                      {u"현재가", 80, false},
                      {u"목표선", 80, false},
                      {u"손절선", 80, false},
                      {u"보유선", 110, false},
                      {u"분할매수횟수", 110, false},
                      {u"분할매수시간", 110, false},
                      {u"분할매도횟수", 110, false},
                      {u"분할매도시간", 110, false}});
    case kSubFills:
        return Build({{u"주문NO", 80, false},
                      {u"종목명", 110, false},
                      {u"매매구분", 80, false},
                      {u"주문수량", 80, false},
                      {u"주문가", 80, false},
                      {u"체결량", 80, false},
                      {u"체결가", 80, false},
                      {u"매체", 110, false}});
    case kSubOpenOrders:
        return Build({{u"주문NO", 80, false},
                      {u"종목명", 110, false},
                      {u"매매구분", 80, false},
                      {u"미체결", 80, false},
                      {u"주문수량", 80, false},
                      {u"주문가", 80, false},
                      {u"체결량", 80, false},
                      {u"체결가", 80, false},
                      {u"매체", 80, false}});
    case kSubCloseTrade:
        return Build({{u"@STG", 32, true},
                      {u"@DEL", 32, true},
                      {u"종목명", 110, false},
                      {u"시작일", 80, false},
                      {u"종료일", 80, false},
                      {u"목표수량", 80, false},
                      {u"현재가", 80, false},
                      {u"등락률", 80, false},
                      {u"목표선(％)", 80, false},
                      {u"손절선(％)", 80, false},
                      {u"보유선", 80, false},
                      {u"분할매도횟수", 80, false},
                      {u"분할매도시간", 110, false}});
    case kSubTradeLog:
        return Build({{u"주문NO", 60, false},
                      {u"@MM", 32, true},
                      {u"종목명", 110, false},
                      {u"체결시간", 80, false},
                      {u"체결가", 80, false},
                      {u"체결수량", 80, false},
                      {u"매입단가", 80, false},
                      {u"수익률", 80, false},
                      {u"목표선(％)", 80, false},
                      {u"손절선(％)", 80, false},
                      {u"보유선", 80, false},
                      {u"분할횟수", 80, false},
                      {u"분할시간", 80, false}});
    case kSubModifyOrders:
        return Build({{u"구분", 38, false},
                      {u"종목명", 80, false},
                      {u"미체결", 60, false},
                      {u"주문가", 60, false},
                      {u"주문량", 60, false}});
    case ov::grid::kSubLog:
        return Build({{u"@OV", 35, true}, {u"시간", 60, false}, {u"내용", 300, false}});
    default:
        return StockListColumns(subType);
    }
}

std::filesystem::path LayoutFilePath(const std::filesystem::path& folder, int kind, int subType)
{
    return folder / ("grid_" + std::to_string(kind) + "_" + std::to_string(subType) + ".grd");
}

namespace {

// Returns a view into the caller's text, valid only as long as that text. The byte-order mark
// 0xFEFF counts as blank, so one left before the first packet does not spoil its <PKT> prefix.
std::u16string_view Trim(std::u16string_view s)
{
    auto blank = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0xFEFF;
    };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool LayoutIsSound(const std::vector<Packet>& columns)
{
    if (columns.empty())
        return false;
    std::vector<bool> seen(columns.size(), false);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::u16string& text = columns[i].GetText();
        // The two markers need 5 + 6 = 11 characters. The length test must come before the suffix
        // compare: with a shorter text such as a bare <PKT>, size() - 6 would wrap round and
        // compare would throw.
        if (text.rfind(u"<PKT>", 0) != 0 || text.size() < 11 || text.compare(text.size() - 6, 6, u"</PKT>") != 0)
            return false;
        const Column c = ColumnFromPacket(columns[i], static_cast<int>(i));
        if (c.label.empty() || c.width < 0 || c.width > kMaxColumnWidth)
            return false;
        // The range test guards the index into seen. With n columns, n distinct orders within
        // 0..n-1 must be a permutation, so no later check is needed: 2,0,1 passes, 0,1,1 fails at
        // its third column and 0,1,3 fails on range.
        if (c.order < 0 || static_cast<std::size_t>(c.order) >= columns.size() || seen[c.order])
            return false;
        seen[c.order] = true;
    }
    return true;
}

std::optional<std::vector<Packet>> ParseLayoutText(std::u16string_view text)
{
    std::vector<Packet> columns;
    for (const std::u16string& raw : ovp::TextFile::SplitLines(text)) {
        // Lines may end in CR CR LF or a lone CR; split at every line-end character.
        std::u16string_view rest = raw;
        while (true) {
            // For a raw line "A CR CR" the passes yield "A", then two empty pieces that are
            // skipped. When no CR is left, cr is npos and substr takes the whole remainder.
            const std::size_t cr = rest.find(u'\r');
            const std::u16string_view line = Trim(rest.substr(0, cr));
            if (!line.empty())
                columns.emplace_back(line);
            if (cr == std::u16string_view::npos)
                break;
            // Reached only when a CR was found; with npos, cr + 1 would wrap to 0 and the loop
            // would never end.
            rest.remove_prefix(cr + 1);
        }
    }
    // Blank lines were dropped above, so a column's position counts packets, not file lines. A
    // text with no packets ends here too, since an empty list is unsound.
    if (!LayoutIsSound(columns))
        return std::nullopt;
    return columns;
}

// The caller's columns are replaced only when the result is Sound; on Missing or Damaged they keep
// what they held.
LayoutRead ReadLayoutFile(const std::filesystem::path& file, std::vector<Packet>& columns)
{
    // Read only when a regular file and within what a text file may hold: a fifo cannot hold the
    // grid, and 100 MB of junk is never loaded to find it unsound.
    ovp::FileRead result = ovp::FileRead::Ok;
    const auto text = ovp::TextFile::Read(file, nullptr, &result);
    if (!text)
        return result == ovp::FileRead::Missing ? LayoutRead::Missing : LayoutRead::Damaged;
    auto parsed = ParseLayoutText(*text);
    if (!parsed)
        return LayoutRead::Damaged;
    columns = std::move(*parsed);
    return LayoutRead::Sound;
}

std::optional<std::vector<Packet>> ReadLayoutFile(const std::filesystem::path& file)
{
    std::vector<Packet> columns;
    if (ReadLayoutFile(file, columns) != LayoutRead::Sound)
        return std::nullopt;
    return columns;
}

namespace {

// The lock guards both other members. Texts are added to waiting only while sink is empty.
struct LayoutNotices {
    std::mutex lock;
    std::function<void(std::u16string)> sink;
    std::vector<std::u16string> waiting;
};

// A function-local static is built on first use, with thread-safe initialisation, so a notice can
// be told even while other static objects are still being set up.
LayoutNotices& Notices()
{
    static LayoutNotices notices;
    return notices;
}

}  // namespace

void SetLayoutNoticeSink(std::function<void(std::u16string)> sink)
{
    std::vector<std::u16string> waiting;
    {
        std::lock_guard l(Notices().lock);
        Notices().sink = sink;
        // An empty sink leaves the waiting texts for the next one installed. The exchange empties
        // the queue under the lock, so each text is handed out once.
        if (sink)
            waiting = std::exchange(Notices().waiting, {});
    }
    // Runs after the lock is released, so a sink that itself calls TellLayoutNotice does not
    // deadlock on the mutex. Another thread's new notice may therefore reach the sink before these
    // older ones.
    for (std::u16string& text : waiting)
        sink(std::move(text));
}

void TellLayoutNotice(std::u16string notice)
{
    std::function<void(std::u16string)> sink;
    {
        std::lock_guard l(Notices().lock);
        if (!Notices().sink) {
            Notices().waiting.push_back(std::move(notice));
            return;
        }
        // Copied under the lock and called outside it. A call already under way can still run the
        // old sink after it has been replaced, so whatever the sink captures must live long enough
        // for that.
        sink = Notices().sink;
    }
    sink(std::move(notice));
}

// Soundness is not checked before writing: an empty list or a width above kMaxColumnWidth is
// written as given, and the reader then refuses the file. AsGiven goes with the line ends already
// put into the text here.
bool WriteLayoutFile(const std::filesystem::path& file, const std::vector<Packet>& columns)
{
    std::u16string text;
    for (const Packet& p : columns) {
        text += p.GetText();
        text += u"\r\r\n";
    }
    return ovp::TextFile::Write(file, text, ovp::TextEncoding::Utf16LeBom, ovp::LineEnds::AsGiven,
                                ovp::kSharedFileMode);
}

// The kind only selects the file. Missing and damaged files are treated alike and no notice is
// sent from here; a caller that must tell them apart uses the ReadLayoutFile that returns
// LayoutRead.
std::vector<Packet> LoadColumns(const std::filesystem::path& folder, int kind, int subType)
{
    if (auto columns = ReadLayoutFile(LayoutFilePath(folder, kind, subType)))
        return std::move(*columns);
    return DefaultColumns(subType);
}

// Both lists are indexed by packet position, not display position: orders 2,0,1 show the first
// packet third. The loop stops at the shortest list, and packets beyond it keep their old values.
void UpdateColumnPackets(std::vector<Packet>& columns, const std::vector<int>& widths, const std::vector<int>& orders)
{
    for (std::size_t i = 0; i < columns.size() && i < widths.size() && i < orders.size(); ++i) {
        columns[i].SetTagInt64(ov::tag::WIDTH, widths[i]);
        columns[i].SetTagInt64(ov::tag::IORDER, orders[i]);
    }
}

}  // namespace ov::grid
