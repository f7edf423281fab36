#include "ui/app/CChildView/ViewPackets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "common/link/PacketKinds.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/records/CPKT.h"
#include "common/records/HubView.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/tiles/TileModel.h"
#include "platform/text/Codepage.h"
#include "platform/text/Lines.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView/ChartPopouts.h"
#include "ui/app/CChildView/TrainingWindows.h"
#include "ui/app/CChildView/ViewMessages.h"
#include "ui/core/slots/PaneSlots.h"

namespace ovui {
// The view's packets by kind; any other kind passes through untouched.
const ViewPackets::KindHandler ViewPackets::kHandlers[] = {
    {ov::kind::kStockSnapshot, &ViewPackets::OnSnapshot},  {ov::kind::kQuote, &ViewPackets::OnQuote},
    {ov::kind::kChartData, &ViewPackets::OnChartData},     {ov::kind::kChartDrawings, &ViewPackets::OnChartData},
    {ov::kind::kMaterial, &ViewPackets::OnMaterial},       {ov::kind::kMiniChart, &ViewPackets::OnBookData},
    {ov::kind::kAnnouncement, &ViewPackets::OnNotice},     {ov::kind::kWebPage, &ViewPackets::OnWebPage},
    {ov::kind::kReplayDay, &ViewPackets::OnReplayData},    {ov::kind::kTraining, &ViewPackets::OnTrainingData},
    {ov::kind::kPractice, &ViewPackets::OnPracticeResult},
};

void ViewPackets::Process(const ov::Packet& p)
{
    const ov::PacketKind kind = p.GetGBN();
    for (const KindHandler& h : kHandlers)
        if (h.kind == kind) {
            (this->*h.handle)(p);
            return;
        }
}

void ViewPackets::OnMaterial(const ov::Packet& p)
{
    // Material texts of other stocks are dropped.
    if (p.GetTag(ov::tag::SHCODE) != current_.Code())
        return;
    ++routed_.material;
    ovp::Post<msg::ViewMaterial>(host_.View(), 0, std::make_unique<ov::Packet>(p.GetText()));
}

void ViewPackets::OnBookData(const ov::Packet& p)
{
    ++routed_.orderBook;
    if (OrderBookSlot* book = host_.Book())
        book->OnPacket(p);
}

void ViewPackets::OnWebPage(const ov::Packet& p)
{
    // As a notice: the GUI thread shows the page; the worker goes on.
    ++routed_.notices;
    ovp::Post<msg::ViewWebPage>(host_.View(), 0, std::make_unique<ov::Packet>(p.GetText()));
}

void ViewPackets::OnReplayData(const ov::Packet& p)
{
    // The player takes a copy while it is open.
    if (host_.Windows().Send(OpenWindows::kPlayer, p))
        ++routed_.player;
}

void ViewPackets::OnTrainingData(const ov::Packet& p)
{
    // The frame takes what it needs during the call; after it closed, the packet is dropped.
    host_.Windows().Send(OpenWindows::kTraining, p);
}

void ViewPackets::OnSnapshot(const ov::Packet& p)
{
    std::u16string code = p.GetTag(ov::tag::SHCODE);
    if (code.empty())
        code = p.GetTag(ov::tag::STKCD);
    // The order book takes the snapshot (the stock is its stock now), the order entry refreshes
    // its panels from it.
    if (OrderBookSlot* book = host_.Book())
        book->OnPacket(p);
    if (OrderEntrySlot* entry = host_.Entry())
        entry->RefreshPanels(p);
    std::shared_ptr<const ov::tiles::TileData> tile;
    {
        std::lock_guard l(lock_);
        ++routed_.orderBook;
        ++routed_.orderEntry;
        current_.TakeSnapshot(p, code, program_.Hub());
        tile = current_.MakeTile();
    }
    // The chart pane's stock tile shows the new record, whichever page is on show.
    if (ChartSlot* chart = host_.Chart())
        chart->SetTileRecord(std::move(tile));
    program_.SetCurrentCode(code);
    PublishHeader();
    SelectAlarmStock(code);
    host_.Popouts().FollowStock(program_.Hub().FindStock(code));
    // The band's 관/알/종 show whether the stock is a favourite, has alarm prices, is on the
    // close-price list.
    ovp::Post<msg::ViewStock>(host_.View(), 0, 0);
    // Chart data for the chart pane's page; the stock tile (page 4) only redraws.
    const int page = host_.ChartPage();
    program_.Trace("stock " + ovp::Utf16ToUtf8(code) + " current, chart page " + std::to_string(page));
    const bool relay = program_.HasRelay();
    if (page >= 1 && page <= 3 && relay) {
        ov::Packet request(ov::kind::kChartData);
        request.AddTag(ov::tag::STKCD, code);
        request.AddTag(ov::tag::TM, page == 3 ? u"PXR" : u"D");
        request.AddTagInt64(ov::tag::CHART_ID, page == 1 ? 1 : page == 2 ? 2 : 7);
        request.AddTagInt64(ov::tag::CNT, page == 3 ? 60 : 400);
        program_.SendToRelay(request);
        ++routed_.chartRequests;
    } else if (page == 4) {
        ++routed_.tile;
    }
    // The balance pane's chart on show follows the stock too, with a longer history.
    const ov::ListKind shown = program_.ShownList();
    if (const int chartId = ov::lists::BalanceChartId(shown); chartId && relay)
        RequestBalanceChart(chartId, code);
    // The news tab on show lists the new stock's news (not appended to the old stock's).
    if (shown == ov::lists::kNews)
        if (BalanceSlot* balance = host_.Balance())
            balance->RequestNews();
}

void ViewPackets::RequestBalanceChart(int chartId, const std::u16string& code)
{
    BalanceSlot* balance = host_.Balance();
    if (!balance)
        return;
    balance->SetChartCode(chartId, code);
    ov::Packet request(ov::kind::kChartData);
    request.AddTag(ov::tag::STKCD, code);
    request.AddTag(ov::tag::TM, balance->ChartPeriod(chartId));
    request.AddTagInt64(ov::tag::CHART_ID, chartId);
    request.AddTagInt64(ov::tag::CNT, 1200);
    program_.SendToRelay(request);
    ++routed_.chartRequests;
}

void ViewPackets::OnQuote(const ov::Packet& p)
{
    const std::u16string code = p.GetTag(ov::tag::STKCD);
    const bool trade = p.GetTag(ov::tag::RES) == u"CPRC";
    bool current = false;
    {
        std::lock_guard l(lock_);
        current = current_.IsCurrent(code);
        if (current) {
            ++routed_.orderBook;
            if (OrderBookSlot* book = host_.Book())
                book->OnPacket(p);
            if (trade && current_.TakeTrade(p, program_.Hub())) {
                const bool tilePage = host_.ChartPage() == 4;
                if (tilePage)
                    ++routed_.tile;
                else
                    ++routed_.chart;
                if (ChartSlot* chart = host_.Chart()) {
                    chart->OnQuote(p);
                    if (tilePage)
                        chart->SetTileRecord(current_.MakeTile());
                }
            }
        }
    }
    // Pop-out charts take the trades of their own stock, whichever is current.
    if (trade)
        routed_.popouts += host_.Popouts().TakeTrade(p);
    if (current && trade) {
        PublishHeader();
        // The balance pane's chart on show takes the trade; bars that no longer fit are asked again.
        const ov::ListKind shown = program_.ShownList();
        BalanceSlot* balance = host_.Balance();
        const int chartId = ov::lists::BalanceChartId(shown);
        if (chartId && balance && !balance->ApplyQuote(chartId, p) && program_.HasRelay())
            RequestBalanceChart(chartId, code);
    }
}

void ViewPackets::OnChartData(const ov::Packet& p)
{
    const int chartId = static_cast<int>(p.GetTagInt64(ov::tag::CHART_ID, 0));
    if (chartId == 1 || chartId == 2 || chartId == 7) {
        ++routed_.chart;
        if (ChartSlot* chart = host_.Chart())
            chart->OnChartPacket(p);
        return;
    }
    // The other charts take the decoded bars; the pause gives the GUI thread its turn between
    // two chart loads.
    const std::u16string data = program_.Decode(p.GetTag(ov::tag::DATA));
    const std::u16string quote = p.GetTag(ov::tag::CPKT);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The replay player gets every such answer (its own charts' among them) while it is open.
    if (host_.Windows().Send(OpenWindows::kPlayer, p))
        ++routed_.player;
    if ((chartId == 5 || chartId == 6) && p.GetGBN() == ov::kind::kChartData) {
        BalanceSlot* balance = host_.Balance();
        // Only the answer of what the chart asks now: a late one of the period or stock it left
        // would be drawn under the other's rules.
        if (balance && p.GetTag(ov::tag::TM) == balance->ChartPeriod(chartId) &&
            p.GetTag(ov::tag::STKCD) == balance->ChartCode(chartId)) {
            ++routed_.balanceCharts;
            balance->SetChartData(chartId, data, quote);
        }
    }
    if (host_.Popouts().TakeChartData(p, data))
        ++routed_.popouts;
}

void ViewPackets::OnNotice(const ov::Packet& p)
{
    auto notice = std::make_unique<ov::Packet>(p.GetText());
    notice->SetTag(ov::tag::TIT, u"공지사항");
    ++routed_.notices;
    // The GUI thread shows it; the worker goes on, so the feed behind it neither waits for the user
    // nor piles up.
    ovp::Post<msg::ViewNotice>(host_.View(), 0, std::move(notice));
}

void ViewPackets::PublishHeader()
{
    std::shared_ptr<StockHeader> header;
    {
        std::lock_guard l(lock_);
        header = current_.MakeHeader();
    }
    if (!header)
        return;
    if (auto stock = program_.Hub().FindStock(header->code))
        header->prevVolume = stock->GetTagInt64(ov::tag::JNILVOL, 0);
    current_.Publish(std::move(header));
    // One post until the GUI thread took it: it draws the latest header, however many trades came.
    if (!headerPosted_.exchange(true) && !ovp::Post<msg::ViewHeader>(host_.View(), 0, 0))
        headerPosted_ = false;
}

// The engine's practice-mode (game money) results, by IDX.
void ViewPackets::OnPracticeResult(const ov::Packet& p)
{
    const bool ok = p.GetTag(ov::tag::RESULT) == u"OK";
    switch (p.GetTagInt64(ov::tag::IDX, 0)) {
    case ov::practice::kSettings:
        if (ok) {
            practice_.SetGameMoney(p.GetTagInt64(ov::tag::GAMEMONEY, 0));
            program_.Log(5, u"QLM 환경등록이 성공 했습니다.");
        } else {
            program_.Log(5, u"QLM 환경등록이 실패 했습니다.");
        }
        return;
    case ov::practice::kRegistration: {
        static const char* const kDone[] = {"[QLM] %s(%s) 를 등록 했습니다.", "[QLM] %s(%s) 를 수정 했습니다.",
                                            "[QLM] %s(%s) 를 삭제 했습니다."};
        static const char* const kFailed[] = {"[QLM] %s(%s) 등록에  실패 했습니다.",
                                              "[QLM] %s(%s) 수정에  실패 했습니다.",
                                              "[QLM] %s(%s) 삭제에  실패 했습니다."};
        const ov::Proc proc = ov::ProcOf(p);
        if (proc < ov::Proc::kAdd || proc > ov::Proc::kDelete)
            return;
        const std::string name = ovp::Utf16ToUtf8(p.GetTag(ov::tag::HNAME));
        const std::string code = ovp::Utf16ToUtf8(p.GetTag(ov::tag::SHCODE));
        char line[4096];  // as the log's own formatted lines
        std::snprintf(line, sizeof line, (ok ? kDone : kFailed)[ov::ToInt(proc) - 1], name.c_str(), code.c_str());
        program_.Log(5, ovp::Utf8ToUtf16(line));
        if (ok)
            practice_.SendPracticeCodes();
        return;
    }
    case ov::practice::kTrades:
        // A series: START empties the list, END closes it, the rest are its trades.
        if (p.GetTagInt64(ov::tag::END, 0) == 1)
            return;
        if (p.GetTagInt64(ov::tag::START, 0) == 1)
            practice_.ClearPracticeTrades();
        else
            practice_.AddPracticeTrade(p);
        return;
    case ov::practice::kList: {
        // The records, then each takes the quote of its stock; lines of 10 characters or fewer
        // are skipped.
        auto eachLine = [](const std::u16string& text, auto take) {
            for (const std::u16string_view line : ovp::SplitLines(text))
                if (line.size() > 10)
                    take(line);
        };
        std::vector<CMultiMM> records;
        eachLine(p.GetTag(ov::tag::DATA), [&](std::u16string_view line) { records.emplace_back().Parse(line); });
        eachLine(p.GetTag(ov::tag::DATA1), [&](std::u16string_view line) {
            ov::CPKT quote;
            quote.ParseFields(line, u'|');
            const auto match = std::find_if(records.begin(), records.end(),
                                            [&](const CMultiMM& r) { return ovp::Utf16ToUtf8(r.code) == quote.code; });
            if (match != records.end())
                match->quote = quote;
        });
        practice_.SetPracticeRecords(std::move(records));
        // Our engine keeps the game money across restarts and gives it with the list.
        if (const std::int64_t money = p.GetTagInt64(ov::tag::GAMEMONEY, -1); money >= 0)
            practice_.SetGameMoney(money);
        host_.Windows().Send(OpenWindows::kPractice, p);
        return;
    }
    default:
        return;
    }
}

void ViewPackets::SelectAlarmStock(const std::u16string& code)
{
    // The bar keeps a copy of the stock's master entry; a code the master does not know makes it
    // forget its stock.
    ovp::Post<ov::grid::UmSelectStock>(
        host_.AlarmBar(), 0,
        std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{program_.Hub().FindStock(code), nullptr, 0}));
}

}  // namespace ovui
