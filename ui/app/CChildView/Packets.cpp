// The main view's packet handling, on the view's worker: a stock snapshot makes a stock current,
// the feed of the current stock drives the order book, the header and the chart page, chart data
// goes to the chart it names, a notice or page is posted to the GUI thread to show. The panes'
// models take their part on this thread; the GUI thread is only posted to, never waited for while
// a box is open.
#include <algorithm>
#include <chrono>
#include <thread>

#include "common/link/PacketKinds.h"
#include "common/packet/PacketSubCodes.h"
#include "common/ui/tiles/TileModel.h"
#include "platform/text/Codepage.h"
#include "platform/text/Lines.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/PaneSlots.h"
#include "ui/app/UiMessages.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"

namespace ovui {
// The view's packets by kind; any other kind passes through untouched.
const CChildView::KindHandler CChildView::kHandlers[] = {
    {ov::kind::kStockSnapshot, &CChildView::OnSnapshot}, {ov::kind::kQuote, &CChildView::OnQuote},
    {ov::kind::kChartData, &CChildView::OnChartData},    {ov::kind::kChartDrawings, &CChildView::OnChartData},
    {ov::kind::kMaterial, &CChildView::OnMaterial},      {ov::kind::kMiniChart, &CChildView::OnBookData},
    {ov::kind::kAnnouncement, &CChildView::OnNotice},    {ov::kind::kWebPage, &CChildView::OnWebPage},
    {ov::kind::kReplayDay, &CChildView::OnReplayData},   {ov::kind::kTraining, &CChildView::OnTrainingData},
    {ov::kind::kPractice, &CChildView::OnPracticeResult},
};

void CChildView::ProcessPacket(const ov::Packet& p)
{
    const ov::PacketKind kind = p.GetGBN();
    for (const KindHandler& h : kHandlers)
        if (h.kind == kind) {
            (this->*h.handle)(p);
            return;
        }
}

void CChildView::OnMaterial(const ov::Packet& p)
{
    // Material texts of other stocks are dropped.
    if (p.GetTag("SHCODE") != CurrentCode())
        return;
    ++routed_.material;
    ovp::Post<msg::ViewMaterial>(handle(), 0, std::make_unique<ov::Packet>(p.GetText()));
}

void CChildView::OnBookData(const ov::Packet& p)
{
    ++routed_.orderBook;
    if (OrderBookSlot* book = OrderBook())
        book->OnPacket(p);
}

void CChildView::OnWebPage(const ov::Packet& p)
{
    // As a notice: the GUI thread shows the page; the worker goes on.
    ++routed_.notices;
    ovp::Post<msg::ViewWebPage>(handle(), 0, std::make_unique<ov::Packet>(p.GetText()));
}

void CChildView::OnReplayData(const ov::Packet& p)
{
    // The player takes a copy while it is open.
    if (windows_.Send(OpenWindows::kPlayer, p))
        ++routed_.player;
}

void CChildView::OnTrainingData(const ov::Packet& p)
{
    // The frame takes what it needs during the call; after it closed, the packet is dropped.
    windows_.Send(OpenWindows::kTraining, p);
}

void CChildView::OnSnapshot(const ov::Packet& p)
{
    std::u16string code = p.GetTag("SHCODE");
    if (code.empty())
        code = p.GetTag("STKCD");
    // The order book takes the snapshot (the stock is its stock now), the order entry refreshes
    // its panels from it.
    if (OrderBookSlot* book = OrderBook())
        book->OnPacket(p);
    if (OrderEntrySlot* entry = OrderEntry())
        entry->RefreshPanels(p);
    std::shared_ptr<const ov::tiles::TileData> tile;
    {
        std::lock_guard l(viewLock_);
        ++routed_.orderBook;
        ++routed_.orderEntry;
        current_.TakeSnapshot(p, code, app_.Hub());
        tile = current_.MakeTile();
    }
    // The chart pane's stock tile shows the new record, whichever page is on show.
    if (ChartSlot* chart = ChartPane())
        chart->SetTileRecord(std::move(tile));
    app_.Hub().SetCurrentCode(code);
    PublishHeader();
    SelectAlarmStock(code);
    popouts_.FollowStock(app_.Hub().FindStock(code));
    // The band's 관/알/종 show whether the stock is a favourite, has alarm prices, is on the
    // close-price list.
    ovp::Post<msg::ViewStock>(handle(), 0, 0);
    // Chart data for the chart pane's page; the stock tile (page 4) only redraws.
    const int page = chartPage.load();
    app_.Trace("stock " + ovp::Utf16ToUtf8(code) + " current, chart page " + std::to_string(page));
    CMainFrame* frame = app_.MainFrame();
    if (page >= 1 && page <= 3 && frame) {
        ov::Packet request(ov::kind::kChartData);
        request.AddTag("STKCD", code);
        request.AddTag("TM", page == 3 ? u"PXR" : u"D");
        request.AddTagInt64("CHART_ID", page == 1 ? 1 : page == 2 ? 2 : 7);
        request.AddTagInt64("CNT", page == 3 ? 60 : 400);
        frame->SendToRelay(request);
        ++routed_.chartRequests;
    } else if (page == 4) {
        ++routed_.tile;
    }
    // The balance pane's chart on show follows the stock too, with a longer history.
    const int shown = app_.Link().ShownList();
    if (const int chartId = ov::lists::BalanceChartId(shown); chartId && frame)
        RequestBalanceChart(*frame, chartId, code);
    // The news tab on show lists the new stock's news (not appended to the old stock's).
    if (shown == ov::lists::kNews)
        if (BalanceSlot* balance = BalancePane())
            balance->RequestNews();
}

void CChildView::RequestBalanceChart(CMainFrame& frame, int chartId, const std::u16string& code)
{
    BalanceSlot* balance = BalancePane();
    if (!balance)
        return;
    balance->SetChartCode(chartId, code);
    ov::Packet request(ov::kind::kChartData);
    request.AddTag("STKCD", code);
    request.AddTag("TM", balance->ChartPeriod(chartId));
    request.AddTagInt64("CHART_ID", chartId);
    request.AddTagInt64("CNT", 1200);
    frame.SendToRelay(request);
    ++routed_.chartRequests;
}

void CChildView::OnQuote(const ov::Packet& p)
{
    const std::u16string code = p.GetTag("STKCD");
    const bool trade = p.GetTag("RES") == u"CPRC";
    bool current = false;
    {
        std::lock_guard l(viewLock_);
        current = current_.IsCurrent(code);
        if (current) {
            ++routed_.orderBook;
            if (OrderBookSlot* book = OrderBook())
                book->OnPacket(p);
            if (trade && current_.TakeTrade(p, app_.Hub())) {
                const bool tilePage = chartPage.load() == 4;
                if (tilePage)
                    ++routed_.tile;
                else
                    ++routed_.chart;
                if (ChartSlot* chart = ChartPane()) {
                    chart->OnQuote(p);
                    if (tilePage)
                        chart->SetTileRecord(current_.MakeTile());
                }
            }
        }
    }
    // Pop-out charts take the trades of their own stock, whichever is current.
    if (trade)
        routed_.popouts += popouts_.TakeTrade(p);
    if (current && trade) {
        PublishHeader();
        // The balance pane's chart on show takes the trade; bars that no longer fit are asked again.
        const int shown = app_.Link().ShownList();
        BalanceSlot* balance = BalancePane();
        CMainFrame* frame = app_.MainFrame();
        const int chartId = ov::lists::BalanceChartId(shown);
        if (chartId && balance && !balance->ApplyQuote(chartId, p) && frame)
            RequestBalanceChart(*frame, chartId, code);
    }
}

void CChildView::OnChartData(const ov::Packet& p)
{
    const int chartId = static_cast<int>(p.GetTagInt64("CHART_ID", 0));
    if (chartId == 1 || chartId == 2 || chartId == 7) {
        ++routed_.chart;
        if (ChartSlot* chart = ChartPane())
            chart->OnChartPacket(p);
        return;
    }
    // The other charts take the decoded bars; the pause gives the GUI thread its turn between
    // two chart loads.
    const std::u16string data = app_.DecodeData(p.GetTag("DATA"));
    const std::u16string quote = p.GetTag("CPKT");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The replay player gets every such answer (its own charts' among them) while it is open.
    if (windows_.Send(OpenWindows::kPlayer, p))
        ++routed_.player;
    if ((chartId == 5 || chartId == 6) && p.GetGBN() == ov::kind::kChartData) {
        BalanceSlot* balance = BalancePane();
        // Only the answer of what the chart asks now: a late one of the period or stock it left
        // would be drawn under the other's rules.
        if (balance && p.GetTag("TM") == balance->ChartPeriod(chartId) &&
            p.GetTag("STKCD") == balance->ChartCode(chartId)) {
            ++routed_.balanceCharts;
            balance->SetChartData(chartId, data, quote);
        }
    }
    if (popouts_.TakeChartData(p, data))
        ++routed_.popouts;
}

void CChildView::OnNotice(const ov::Packet& p)
{
    auto notice = std::make_unique<ov::Packet>(p.GetText());
    notice->SetTag("TIT", u"공지사항");
    ++routed_.notices;
    // The GUI thread shows it; the worker goes on, so the feed behind it neither waits for the user
    // nor piles up.
    ovp::Post<msg::ViewNotice>(handle(), 0, std::move(notice));
}

void CChildView::PublishHeader()
{
    std::shared_ptr<Header> header;
    {
        std::lock_guard l(viewLock_);
        header = current_.MakeHeader();
    }
    if (!header)
        return;
    if (auto stock = app_.Hub().FindStock(header->code))
        header->prevVolume = stock->GetTagInt64("JNILVOL", 0);
    current_.Publish(std::move(header));
    // One post until the GUI thread took it: it draws the latest header, however many trades came.
    if (!headerPosted_.exchange(true) && !ovp::Post<msg::ViewHeader>(handle(), 0, 0))
        headerPosted_ = false;
}

// The engine's practice-mode (game money) results, by IDX.
void CChildView::OnPracticeResult(const ov::Packet& p)
{
    CEngineLink& link = app_.Link();
    const bool ok = p.GetTag("RESULT") == u"OK";
    switch (p.GetTagInt64("IDX", 0)) {
    case ov::practice::kSettings:
        if (ok) {
            link.SetGameMoney(p.GetTagInt64("GAMEMONEY", 0));
            app_.Log(5, u"QLM 환경등록이 성공 했습니다.");
        } else {
            app_.Log(5, u"QLM 환경등록이 실패 했습니다.");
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
        const std::string name = ovp::Utf16ToUtf8(p.GetTag("HNAME"));
        const std::string code = ovp::Utf16ToUtf8(p.GetTag("SHCODE"));
        app_.LogF(5, (ok ? kDone : kFailed)[ov::ToInt(proc) - 1], name.c_str(), code.c_str());
        if (ok)
            link.SendQlmCodes();
        return;
    }
    case ov::practice::kTrades:
        // A series: START empties the list, END closes it, the rest are its trades.
        if (p.GetTagInt64("END", 0) == 1)
            return;
        if (p.GetTagInt64("START", 0) == 1)
            link.ClearQlmTrades();
        else
            link.AddQlmTrade(p);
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
        eachLine(p.GetTag("DATA"), [&](std::u16string_view line) { records.emplace_back().Parse(line); });
        eachLine(p.GetTag("DATA1"), [&](std::u16string_view line) {
            ov::CPKT quote;
            quote.ParseFields(line, u'|');
            const auto match = std::find_if(records.begin(), records.end(),
                                            [&](const CMultiMM& r) { return ovp::Utf16ToUtf8(r.code) == quote.code; });
            if (match != records.end())
                match->quote = quote;
        });
        link.SetQlmRecords(std::move(records));
        // Our engine keeps the game money across restarts and gives it with the list.
        if (const std::int64_t money = p.GetTagInt64("GAMEMONEY", -1); money >= 0)
            link.SetGameMoney(money);
        windows_.Send(OpenWindows::kPractice, p);
        return;
    }
    default:
        return;
    }
}

}  // namespace ovui
