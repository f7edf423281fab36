// The main view's commands in this process (offscreen), the program started as OV2 starts: the
// registration popups reached through their runners (doubles that run a nested event loop before
// they answer, as a modal popup does), the deletions after the real question box, the order book's
// menu, and the watch-list, alarm-price and close-price-list commands with the packets they send to
// the engine (a window that takes copy-data as the engine does) and to the relay server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/html/COVDlg.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/testing/RecordingUrlOpener.h"
#include "platform/text/Codepage.h"
#include "platform/window/Window.h"
#include "sim/tests/RawHttp.h"
#include "sim/web/WebServer.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/PaneFrame.h"
#include "ui/app/StrategyRunners.h"
#include "ui/app/UiMessages.h"
#include "ui/app/tests/AppInProcess.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/core/tests/CopyDataEngine.h"
#include "ui/panes/CAlarmTopReg.h"
#include "ui/panes/COVMenuWnd.h"
#include "ui/panes/COVWnd.h"
#include "ui/popups/CPopMessageBox.h"
#include "ui/popups/StrategyPopup.h"
#include "ui/trading/CPopPrc.h"
#include "ui/training/COV3ChildView.h"
#include "ui/training/COV3Frame.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A window on its own thread that takes copy-data as the engine does and keeps the packets.
class FakeEngine : public test::CopyDataEngine {
public:
    // The texts of the 1006 packets taken since the last call.
    std::vector<std::u16string> TakeOrders()
    {
        std::vector<std::u16string> out;
        for (const auto& p : Take())
            if (p.GetGBN() == ov::kind::kOrderCommand)
                out.push_back(p.GetText());
        return out;
    }
};

// The order book as the commands read it: a state the test sets.
class BookDouble final : public PaneFrame, public OrderBookSlot {
public:
    BookDouble() : PaneFrame(QStringLiteral("호가"), "CHogaWnd", nullptr) { Set({}); }
    void OnPacket(const ov::Packet&) override {}
    void SetHolding(std::optional<CJanData> holding) override { holding_ = std::move(holding); }
    std::shared_ptr<const OrderBookState> State() const override { return state_; }
    void Set(OrderBookState s) { state_ = std::make_shared<const OrderBookState>(std::move(s)); }

private:
    std::shared_ptr<const OrderBookState> state_;
    std::optional<CJanData> holding_;
};

// The order entry: only the buy panel's inputs matter here.
class EntryDouble final : public PaneFrame, public OrderEntrySlot {
public:
    EntryDouble() : PaneFrame(QStringLiteral("주문"), "COrderWnd", nullptr) {}
    void SetStock(std::shared_ptr<const ov::Packet>, bool) override {}
    void RefreshPanels(const ov::Packet&) override {}
    void SelectTab(int) override {}
    void InitPanels() override {}
    void OnBalanceChanged() override {}
    void ShowSelectedOrder(std::optional<ov::grid::AccountRow>) override {}
    void SetPrice(int) override {}
    BuyPanelInputs BuyInputs() const override { return inputs; }
    std::u16string ChosenCode() const override { return chosen; }
    BuyPanelInputs inputs;
    std::u16string chosen;
};

// A popup runner double: a nested event loop first, as a modal popup runs, then the answer; it
// keeps the packets it was given and may act while "open".
struct RunnerDouble {
    int answer = 1;
    int runs = 0, open = 0;
    std::vector<std::u16string> given;
    std::function<void(ov::Packet&)> whileOpen;
    WindowSeams::Runner Runner()
    {
        return [this](ov::Packet& p, QWidget*) {
            ++runs;
            ++open;
            given.push_back(p.GetText());
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec();
            if (whileOpen)
                whileOpen(p);
            --open;
            return answer;
        };
    }
};

// Answers the program's message boxes and price pickers as a user would, once each shows inside
// its own modal loop: it notes the message and presses the button of the next answer.
class User : public QObject {
public:
    User()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
        timer_.start();
    }
    std::vector<int> answers;  // 1 confirm, 2 cancel; a picker: the price to choose, 0 to close
    std::vector<std::u16string> messages;
    int pickersSeen = 0;

private:
    void Look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* box = dynamic_cast<CPopMessageBox*>(w); box && box->packet) {
                messages.push_back(box->packet->GetTag("MSG"));
                const int a = answers.empty() ? 2 : answers.front();
                if (!answers.empty())
                    answers.erase(answers.begin());
                (a == 1 ? box->ConfirmButton() : box->CancelButton())->click();
                return;
            }
            if (auto* picker = dynamic_cast<CPopPrc*>(w); picker && picker->packet) {
                ++pickersSeen;
                const int price = answers.empty() ? 0 : answers.front();
                if (!answers.empty())
                    answers.erase(answers.begin());
                int row = -1;
                for (std::size_t i = 0; i < picker->Ladder().rows.size(); ++i)
                    if (picker->Ladder().rows[i].price == price)
                        row = static_cast<int>(i);
                if (row >= 0)
                    picker->OnDoubleClick(row);
                else
                    picker->EndCancel();
                return;
            }
        }
    }
    QTimer timer_;
};

// 10 shares of 005930 bought at 10,000 under sell strategy 7, with `holdPrice` and `holdType`.
std::u16string BalanceLine(int strategyNo = 7, int holdType = 1, int holdPrice = 0)
{
    return u"005930|0|0|100000|10000|10|10|" + ovp::Utf8ToUtf16(std::to_string(holdType)) +
           u"|3.00|-5.00|-3.00|10300|9500|" + ovp::Utf8ToUtf16(std::to_string(holdPrice)) + u"|10|30|" +
           ovp::Utf8ToUtf16(std::to_string(strategyNo)) + u"|10300|00|20261215|10|50|0";
}

class ViewCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = test::AppFolder("ui-app-commands-tmp");
        app = test::StartApp(folder, [](CChildView& view) {
            view.InstallPane(CChildView::Pane::OrderBook, std::make_unique<BookDouble>());
            view.InstallPane(CChildView::Pane::OrderEntry, std::make_unique<EntryDouble>());
        });
        ASSERT_TRUE(app);
        test::LoadMaster(*app, "<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET>"
                               "<ETFGUBUN>0</ETFGUBUN><KPRC>10000</KPRC><UPLMTPRICE>13000</UPLMTPRICE>"
                               "<DNLMTPRICE>7000</DNLMTPRICE></PKT>\n"
                               "<PKT><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME><MARKET>1</MARKET></PKT>\n");
        engine = new FakeEngine;
        app->Link().AttachForTesting(engine->hwnd());
        engine->FollowSends([](std::chrono::milliseconds limit) { return app->Link().WaitSent(limit); });
        app->MainFrame()->View().SetRelaySinkForTesting([](const ov::Packet& p) {
            relay.push_back(p.GetText());
            return true;
        });
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
        delete engine;
        engine = nullptr;
        fs::remove_all(folder);
    }
    void SetUp() override
    {
        for (PopupKind k : {PopupKind::Strategy, PopupKind::AutoTrade, PopupKind::ClosingTrade})
            app->Seams().SetRunner(k, runner.Runner());
        engine->TakeOrders();
        relay.clear();
        Entry().inputs = {};
        ShowBook(10300, 0);
    }
    CChildView& View() { return app->MainFrame()->View(); }
    BookDouble& Book() { return *dynamic_cast<BookDouble*>(View().PaneWidget(CChildView::Pane::OrderBook)); }
    EntryDouble& Entry() { return *dynamic_cast<EntryDouble*>(View().PaneWidget(CChildView::Pane::OrderEntry)); }
    void ShowBook(int current, int clicked)
    {
        OrderBookState s;
        s.code = u"005930";
        s.price = current;
        s.clickedPrice = clicked;
        s.master = app->Hub().FindStock(u"005930");
        Book().Set(std::move(s));
    }
    // The engine's lists as its answers give them; the view takes the holding up again.
    void Balances(const std::u16string& lines)
    {
        View().ProcessPacket(ov::Packet(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME></PKT>"));
        app->Link().ProcessPacket(
            ov::Packet(u"<PKT><GBN>1003</GBN><IDX>101</IDX><DATA>" + lines + u"</DATA><DATA1>0|0|0|0|0</DATA1></PKT>"));
        ovp::Send<msg::ListChanged>(View().handle(), 101, 0);
    }
    void List(int idx, const std::u16string& lines)
    {
        app->Link().ProcessPacket(ov::Packet(u"<PKT><GBN>1003</GBN><IDX>" + ovp::Utf8ToUtf16(std::to_string(idx)) +
                                             u"</IDX><DATA>" + lines + u"</DATA></PKT>"));
    }
    // A command or message handled to its end (a send to a window of this thread is a call).
    void Command(int id) { ovp::SendMessage(View().handle(), ov::WM_COMMAND, ovp::WPARAM(id), 0); }
    void Message(ovp::UINT msg) { ovp::SendMessage(View().handle(), msg, 0, 0); }
    bool Checked(int id) { return dynamic_cast<ov::CRoundButton*>(View().Control(id))->GetCheck(); }

    static inline fs::path folder;
    static inline COV2App* app = nullptr;
    static inline FakeEngine* engine = nullptr;
    static inline std::vector<std::u16string> relay;
    RunnerDouble runner;
};

// A later relay login before any stock was shown (the relay went away before the first stock's
// snapshot came): the stock the order entry was given is asked, else the screen stays empty.
TEST_F(ViewCommands, ALaterRelayLoginAsksTheEntrysStockWhenNoneWasShownYet)
{
    ASSERT_TRUE(View().CurrentCode().empty()) << "runs before any snapshot of this program";
    const auto asked = [] {
        return std::count_if(relay.begin(), relay.end(), [](const std::u16string& p) {
            return p.rfind(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE>", 0) == 0;
        });
    };
    Entry().chosen = u"005930";
    ovp::Send<msg::ViewPacket>(View().handle(), msg::kViewRelayLoggedIn, 1);
    EXPECT_EQ(asked(), 0) << "the first login leaves the asking to the entry";
    ovp::Send<msg::ViewPacket>(View().handle(), msg::kViewRelayLoggedIn, 0);
    EXPECT_EQ(asked(), 1);
    Entry().chosen.clear();
}

// Each runner double: the packet it was given, and what the view sends for answers 1, 0 and 2.
TEST_F(ViewCommands, EachPopupsAnswerDecidesWhatReachesTheEngine)
{
    Balances(BalanceLine(0));
    ASSERT_TRUE(View().Holding().Current());
    List(102, u"");
    struct Case {
        const char* name;
        std::function<void()> open;
        const char16_t* startOfGiven;
    } cases[] = {
        {"strategy from the buy panel", [&] { Message(ov::link::UM_OPEN_STRATEGY); },
         u"<PKT><GBN>1006</GBN><IDX>5</IDX><TIT>매매전략설정</TIT>"},
        {"strategy from the holding list's menu", [&] { Command(ov::grid::ID_STRATEGY_REGISTER); },
         u"<PKT><GBN>1006</GBN><IDX>5</IDX>"},
        {"strategy from the book's menu (posted on)",
         [&] {
             Command(32808);
             ASSERT_TRUE(ovp::test::ServeUntil([&] { return runner.runs > 0 && runner.open == 0; }, 5s));
         },
         u"<PKT><GBN>1006</GBN><IDX>5</IDX>"},
        {"auto trading of the book's stock", [&] { Message(ov::link::UM_OPEN_AUTOTRADE); },
         u"<PKT><GBN>1006</GBN><IDX>6</IDX><TIT>자동매매설정</TIT><WW>510</WW><HH>470</HH><PROC>1</PROC>"},
        {"close-price trading", [&] { Message(ov::link::UM_OPEN_CLOSE_TRADE); },
         u"<PKT><GBN>1006</GBN><IDX>7</IDX><TIT>종가매매설정</TIT>"},
    };
    for (const Case& c : cases)
        for (int answer : {1, 0, 2}) {
            runner = RunnerDouble{};
            runner.answer = answer;
            c.open();
            ASSERT_EQ(runner.runs, 1) << c.name;
            EXPECT_EQ(runner.given[0].rfind(c.startOfGiven, 0), 0u) << c.name << "\n"
                                                                    << ovp::Utf16ToUtf8(runner.given[0]);
            const auto sent = engine->TakeOrders();
            if (answer == 1) {
                ASSERT_EQ(sent.size(), 1u) << c.name;
                EXPECT_EQ(sent[0], runner.given[0]) << c.name;
            } else {
                EXPECT_TRUE(sent.empty()) << c.name << " answered " << answer;
            }
        }
}

// While a registration popup is open, another request opens no second one; a holding sold while
// its popup was open sends nothing.
TEST_F(ViewCommands, OnePopupAtATimeAndAHoldingGoneMeanwhileSendsNothing)
{
    Balances(BalanceLine());
    ASSERT_TRUE(View().Holding().Current());
    runner.whileOpen = [&](ov::Packet&) { Message(ov::link::UM_OPEN_STRATEGY); };
    Message(ov::link::UM_OPEN_STRATEGY);
    EXPECT_EQ(runner.runs, 1);
    EXPECT_EQ(engine->TakeOrders().size(), 1u);

    runner.whileOpen = [&](ov::Packet&) { Balances(u""); };
    Message(ov::link::UM_OPEN_STRATEGY);
    EXPECT_EQ(runner.runs, 2);
    EXPECT_TRUE(engine->TakeOrders().empty());
}

// The buy panel's strategy button with no holding of the stock: no popup, a message that says why.
TEST_F(ViewCommands, TheStrategyOfAStockNotHeldSaysWhyItDoesNotOpen)
{
    Balances(u"");
    ASSERT_FALSE(View().Holding().Current());
    User user;
    user.answers = {1};
    Message(ov::link::UM_OPEN_STRATEGY);
    EXPECT_EQ(runner.runs, 0);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0], u"보유하지 않은 종목입니다.\n매매전략은 보유 종목에만 설정할 수 있습니다.");
    EXPECT_TRUE(engine->TakeOrders().empty());
}

// The automatic-trading popup of another stock (a stock list's context menu, or a grid row) takes
// none of the buy panel's inputs; of the panel's own stock it takes them.
TEST_F(ViewCommands, AutoTradingTakesThePanelsInputsOnlyForItsStock)
{
    List(102, u"");
    Entry().inputs.visible = true;
    Entry().inputs.code = u"005930";
    Entry().inputs.price = u"10,100";
    Entry().inputs.target = u"5";
    Entry().inputs.stop = u"-2";
    Entry().inputs.credit = true;
    runner.answer = 0;
    Message(ov::link::UM_OPEN_AUTOTRADE);
    app->Hub().SetContextStock(u"000660", 180000);
    Command(ov::grid::ID_AUTO_TRADE);
    auto row = std::make_unique<ov::grid::GridMessage>();
    auto priced = std::make_shared<ov::Packet>(*app->Hub().FindStock(u"000660"));
    priced->SetTagInt64("CPRC", 179500);
    row->master = priced;
    ovp::PostMessageOwned(View().handle(), ov::link::UM_OPEN_AUTOTRADE, 0, std::move(row));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return runner.runs == 3 && runner.open == 0; }, 5s));
    ASSERT_EQ(runner.given.size(), 3u);
    const ov::Packet own(runner.given[0]), menu(runner.given[1]), grid(runner.given[2]);
    EXPECT_EQ(own.GetTag("TARGET"), u"5.00");
    EXPECT_EQ(own.GetTag("CUT"), u"-2.00");
    EXPECT_EQ(own.GetTag("SINCODE_S"), u"01");
    EXPECT_EQ(own.GetTagInt64("CPRC", 0), 10100);
    for (const ov::Packet* other : {&menu, &grid}) {
        EXPECT_EQ(other->GetTag("SHCODE"), u"000660");
        EXPECT_EQ(other->GetTag("TARGET", u"none"), u"none");
        EXPECT_EQ(other->GetTag("SINCODE_S", u"none"), u"none");
    }
    EXPECT_EQ(menu.GetTagInt64("CPRC", 0), 180000);
    EXPECT_EQ(grid.GetTagInt64("CPRC", 0), 179500);

    // A confirmed reversed buy range goes out lower bound first.
    runner = RunnerDouble{};
    runner.whileOpen = [](ov::Packet& p) {
        p.SetTagInt64("APRC", 10500);
        p.SetTagInt64("BPRC", 10000);
    };
    Message(ov::link::UM_OPEN_AUTOTRADE);
    const auto sent = engine->TakeOrders();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ov::Packet(sent[0]).GetTagInt64("APRC", 0), 10000);
    EXPECT_EQ(ov::Packet(sent[0]).GetTagInt64("BPRC", 0), 10500);
}

// A page's command 27 opens the close-price popup with the page's stock and price.
TEST_F(ViewCommands, APagesCommandOpensTheClosePricePopup)
{
    runner.answer = 0;
    auto page =
        std::make_unique<ov::Packet>(u"<PKT><CMD>27</CMD><종목코드>000660</종목코드><전일종가>181000</전일종가></PKT>");
    ovp::Post<ov::UmDialogPacket>(View().handle(), ov::kPageCommandPacket, std::move(page));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return runner.runs == 1 && runner.open == 0; }, 5s));
    const ov::Packet given(runner.given[0]);
    EXPECT_EQ(given.GetTag("SHCODE"), u"000660");
    EXPECT_EQ(given.GetTagInt64("CPRC", 0), 181000);
    EXPECT_TRUE(engine->TakeOrders().empty());
}

// Deletions: confirmed -> PROC 3 with the record's values; cancelled, or the record gone while the
// question was open -> nothing.
TEST_F(ViewCommands, DeletionsAskFirstAndSendTheRecordStillThere)
{
    Balances(BalanceLine());
    List(102,
         u"005930|0|12|삼성전자|0|30|0|0|00|0|10300|1|20261210|0|30|9800|10200|3|60|4.00|-2.50|4|10500.00|40|5|20|1");
    List(105, u"005930|0|3|삼성전자|0|7|0|0|00|0|10300|1|20261201|20261231|7|0|0|0|0|2.00|-1.00|1|0|0|5|10|1");
    User user;
    struct Case {
        int command;
        int answer;
        const char16_t* question;
        const char16_t* proc;  // the first tags after the question's, when sent
    } cases[] = {
        {ov::grid::ID_STRATEGY_DELETE, 1, u"삼성전자의 전략을 삭제하시겠습니까?",
         u"<PROC>3</PROC><SHCODE>005930</SHCODE><SEQNO>7</SEQNO>"},
        {ov::grid::ID_STRATEGY_DELETE, 2, u"삼성전자의 전략을 삭제하시겠습니까?", nullptr},
        {ov::grid::ID_AUTO_DELETE, 1, u"삼성전자의 자동매매를 삭제하시겠습니까?",
         u"<SHCODE>005930</SHCODE><QTY>30</QTY><PROC>3</PROC><HOLDTP>4</HOLDTP><HOLDV>10500.00</HOLDV>"},
        {ov::grid::ID_CLOSE_DELETE, 1, u"삼성전자의 종가매매를 삭제하시겠습니까?",
         u"<PROC>3</PROC><SHCODE>005930</SHCODE><SET_DATE>20261201</SET_DATE><SEQNO>3</SEQNO>"},
    };
    for (const Case& c : cases) {
        user.answers = {c.answer};
        user.messages.clear();
        Command(c.command);
        ASSERT_EQ(user.messages.size(), 1u) << c.command;
        EXPECT_EQ(user.messages[0], c.question);
        const auto sent = engine->TakeOrders();
        if (!c.proc) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.command;
        EXPECT_NE(sent[0].find(std::u16string(u"<WW>380</WW><HH>180</HH>") + c.proc), std::u16string::npos)
            << ovp::Utf16ToUtf8(sent[0]);
    }
    // Sold while the question is open: nothing is sent.
    user.answers = {1};
    QTimer::singleShot(0, [&] { Balances(u""); });
    Command(ov::grid::ID_STRATEGY_DELETE);
    EXPECT_TRUE(engine->TakeOrders().empty());
    // Nothing to delete: no question at all.
    user.messages.clear();
    List(105, u"");
    Command(ov::grid::ID_CLOSE_DELETE);
    EXPECT_TRUE(user.messages.empty());
}

// The book's menu at a clicked price: the stop line reaches the engine at once; a wrong side or a
// missing buy price is refused with a message; the hold line asks first; the alarm goes to the
// relay server.
TEST_F(ViewCommands, TheBooksMenuSetsLinesAtTheClickedPrice)
{
    Balances(BalanceLine());
    ASSERT_TRUE(View().Holding().Current());
    User user;
    ShowBook(10300, 9700);
    Command(32806);
    auto sent = engine->TakeOrders();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0],
              u"<PKT><GBN>1006</GBN><IDX>5</IDX><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><PROC>2</PROC>"
              u"<SEQNO>7</SEQNO><TARGET>3.00</TARGET><CUT>-3.00</CUT><HOLDTP>1</HOLDTP><HOLDV>-3.00</HOLDV>"
              u"<SCNT>10</SCNT><SSEC>30</SSEC><TARGETBJ>50</TARGETBJ><LOANDT>0</LOANDT><SINCODE_S>00</SINCODE_S>"
              u"<YMD>20261215</YMD></PKT>");
    user.answers = {1};
    Command(32802);  // a target below the current price
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0], u"목표가는 현재가 보다 높아야 합니다.");
    EXPECT_TRUE(engine->TakeOrders().empty());

    ShowBook(10000, 9750);
    user.answers = {2, 1};
    Command(32804);
    EXPECT_TRUE(engine->TakeOrders().empty());
    Command(32804);
    ASSERT_EQ(user.messages.size(), 3u);
    EXPECT_EQ(user.messages[2],
              u"보유선 매매로만 진행 됩니다.\n보유선 타입은 최고가대비 약 -2.50% 로설정됩니다.계속하시겠습니까?");
    sent = engine->TakeOrders();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ov::Packet(sent[0]).GetTag("HOLDV"), u"-2.50");

    Balances(u"005930|0|0|0|0|10|10|1|3.00|-5.00|-3.00|0|0|0|10|30|7|10300|00|20261215|10|50|0");
    ShowBook(10300, 10500);
    user.answers = {1};
    Command(32802);
    EXPECT_EQ(user.messages.back(), u"매입단가가 없어 목표가를 설정할 수 없습니다.");
    EXPECT_TRUE(engine->TakeOrders().empty());

    Command(32800);
    ASSERT_EQ(relay.size(), 1u);
    EXPECT_EQ(relay[0].rfind(u"<PKT><GBN>3010</GBN><SHCODE>005930</SHCODE><DT>", 0), 0u);
    EXPECT_NE(relay[0].find(u"<VV>10500</VV><SEQ>0</SEQ><PRC>10500</PRC>"), std::u16string::npos)
        << ovp::Utf16ToUtf8(relay[0]);
    // Before any price was right-clicked nothing is sent.
    ShowBook(10300, 0);
    Command(32800);
    EXPECT_EQ(relay.size(), 1u);
}

// The watch list, the alarm prices and the close-price list: the packets to the relay server, the
// hub's copy changed before the answer, and the band's buttons.
TEST_F(ViewCommands, TheMembersListsChangeAtOnceAndTellTheRelay)
{
    CDataHub& hub = app->Hub();
    hub.ProcessPacket(ov::Packet(u"<PKT><GBN>3023</GBN><IDX>3009</IDX><DATA>0|5|내관심|005930,\n</DATA></PKT>"));
    hub.AppendClosePrice(u"000001");
    hub.AppendClosePrice(u"000002");
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return hub.IsFavorite(u"005930"); }, 5s));
    ShowBook(10300, 0);
    // "관" on the book's stock already listed: nothing is sent and the button stays checked.
    Command(CChildView::kFavorite);
    EXPECT_TRUE(relay.empty());
    EXPECT_TRUE(Checked(CChildView::kFavorite));
    hub.SetContextStock(u"000660", 0);
    Command(ov::grid::ID_ADD_FAVORITE);
    ASSERT_EQ(relay.size(), 1u);
    EXPECT_EQ(relay[0], u"<PKT><GBN>3009</GBN><SHCODES>005930,000660,</SHCODES><SEQ>5</SEQ><GRP>내관심</GRP></PKT>");
    EXPECT_TRUE(hub.IsFavorite(u"000660"));
    Command(ov::grid::ID_ADD_FAVORITE);
    EXPECT_EQ(relay.size(), 1u);
    hub.SetContextStock(u"005930", 0);
    Command(ov::grid::ID_REMOVE_FAVORITE);
    ASSERT_EQ(relay.size(), 2u);
    EXPECT_EQ(relay[1], u"<PKT><GBN>3009</GBN><SHCODES>000660,</SHCODES><SEQ>5</SEQ><GRP>내관심</GRP></PKT>");
    EXPECT_FALSE(Checked(CChildView::kFavorite));

    // The close-price list with two entries gets the new one at 2; the category switches to it.
    relay.clear();
    Command(CChildView::kClosePrice);
    ASSERT_EQ(relay.size(), 1u);
    EXPECT_EQ(relay[0], u"<PKT><GBN>3020</GBN><SHCODE>005930</SHCODE><SRT>2</SRT></PKT>");
    EXPECT_TRUE(Checked(CChildView::kClosePrice));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return hub.Category() == ov::category::kClosePrices; }, 5s));
    Command(CChildView::kClosePrice);
    EXPECT_EQ(relay.size(), 1u);
    hub.SetContextStock(u"005930", 0);
    Command(ov::grid::ID_REMOVE_CLOSE_PRICE);
    ASSERT_EQ(relay.size(), 2u);
    EXPECT_EQ(relay[1], u"<PKT><GBN>3020</GBN><SHCODE>005930</SHCODE><SRT>0</SRT><FLAG>DEL</FLAG></PKT>");
    EXPECT_FALSE(hub.IsClosePriceStock(u"005930"));
    EXPECT_FALSE(Checked(CChildView::kClosePrice));

    // "알": the price picker's choice becomes the alarm; a closed picker sends nothing.
    relay.clear();
    User user;
    user.answers = {0};
    Command(CChildView::kAlarm);
    EXPECT_EQ(user.pickersSeen, 1);
    EXPECT_TRUE(relay.empty());
    user.answers = {10450};
    Command(CChildView::kAlarm);
    ASSERT_EQ(relay.size(), 1u);
    EXPECT_NE(relay[0].find(u"<VV>10450</VV><SEQ>0</SEQ><PRC>10450</PRC>"), std::u16string::npos)
        << ovp::Utf16ToUtf8(relay[0]);
    // The server's answer numbers the record; the removal names it with SHCODE "DEL".
    hub.ProcessPacket(ov::Packet(u"<PKT><GBN>3010</GBN><SEQ>44</SEQ><SHCODE>005930</SHCODE><DT>20261215100000</DT>"
                                 u"<PRC>10450</PRC><DT1>20261215100000</DT1><PRC1>0</PRC1></PKT>"));
    hub.SetContextStock(u"005930", 0);
    Command(ov::grid::ID_REMOVE_ALARM);
    ASSERT_EQ(relay.size(), 2u);
    EXPECT_NE(relay[1].find(u"<SEQ>44</SEQ>"), std::u16string::npos) << ovp::Utf16ToUtf8(relay[1]);
    EXPECT_NE(relay[1].find(u"<SHCODE>DEL</SHCODE>"), std::u16string::npos);
    EXPECT_FALSE(hub.HasAlarmPrice(u"005930"));
    EXPECT_FALSE(Checked(CChildView::kAlarm));
}

// The real popups, as the program installs their runners: the user confirms the sell strategy
// opened from the book's menu and the close-price trading opened by the buy panel's button; the
// engine gets what each popup left.
TEST_F(ViewCommands, TheRealPopupsConfirmedReachTheEngine)
{
    InstallStrategyRunners(*app);
    Balances(BalanceLine());
    List(105, u"");
    struct Case {
        const char* name;
        std::function<void()> open;
        int ok;
        const char16_t* kind;
    } cases[] = {
        {"sell strategy", [&] { Command(32808); }, 119, u"<GBN>1006</GBN><IDX>5</IDX>"},
        {"close-price trading", [&] { Message(ov::link::UM_OPEN_CLOSE_TRADE); }, 120, u"<GBN>1006</GBN><IDX>7</IDX>"},
    };
    for (const Case& c : cases) {
        int pressed = 0;
        std::vector<std::u16string> said;
        QTimer user;
        user.setInterval(5);
        QObject::connect(&user, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                if (auto* box = dynamic_cast<CPopMessageBox*>(w); box && box->packet) {
                    said.push_back(box->packet->GetTag("MSG"));
                    box->ConfirmButton()->click();
                    return;
                }
                if (auto* popup = dynamic_cast<StrategyPopup*>(w)) {
                    if (pressed++ == 0)
                        popup->Command(c.ok);
                    else
                        popup->EndCancel();
                    return;
                }
            }
        });
        user.start();
        c.open();
        ASSERT_TRUE(ovp::test::ServeUntil(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && dynamic_cast<StrategyPopup*>(w))
                        return false;
                return pressed > 0;
            },
            10s))
            << c.name;
        user.stop();
        const auto sent = engine->TakeOrders();
        ASSERT_EQ(sent.size(), 1u) << c.name << (said.empty() ? "" : ": " + ovp::Utf16ToUtf8(said.back()));
        EXPECT_NE(sent[0].find(c.kind), std::u16string::npos) << ovp::Utf16ToUtf8(sent[0]);
        EXPECT_NE(sent[0].find(u"<SHCODE>005930</SHCODE>"), std::u16string::npos) << ovp::Utf16ToUtf8(sent[0]);
    }
}

// The band's menu button offers the eight categories (and the training and practice windows) at the cursor (the real
// menu, grabbed into OV_SCREENSHOT_DIR when set); the choice reaches the category menu, which switches to it.
TEST_F(ViewCommands, TheMenuButtonChoosesACategory)
{
    std::vector<std::u16string> offered;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !offered.empty())
            return;
        for (QAction* a : menu->actions()) {
            offered.push_back(a->text().toStdU16String());
            if (a->data().toInt() == 32781)
                menu->setActiveAction(a);
        }
        if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"); dir && *dir)
            menu->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/category-menu.png"));
        // Return on the highlighted entry, as the user's key.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &enter);
    });
    user.start();
    Command(CChildView::kMenuButton);
    user.stop();
    EXPECT_EQ(offered,
              (std::vector<std::u16string>{u"관심종목", u"알람종목", u"급등주", u"박스권", u"재료종목", u"신규상장",
                                           u"종가종목", u"현재역상", u"", u"트레이닝", u"QLM 모의매매"}));
    auto& menu = *dynamic_cast<COVMenuWnd*>(View().PaneWidget(CChildView::Pane::CategoryMenu));
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return menu.IsChecked(ov::category::kSurge); }, 5s));
}

}  // namespace
}  // namespace ovui

namespace ovui {
namespace {

// What a desktop without a browser answers: nothing opens any address.
class NoBrowser final : public ovp::UrlOpener {
public:
    bool openUrl(const QString& url) override
    {
        asked.push_back(url);
        return false;
    }
    std::vector<QString> asked;
};

// Every page a button opens is a page of the service's own server, which ovsim serves: the
// desktop's browser shows it, and where there is none the program's own page window does, with a
// way to close it. The help buttons of the alarm bar and of the practice window take the same road.
TEST_F(ViewCommands, EveryPageButtonShowsAServicePageWithOrWithoutABrowser)
{
    auto* list = dynamic_cast<COVWnd*>(View().PaneWidget(CChildView::Pane::StockList));
    ASSERT_NE(list, nullptr);
    const ovp::Hwnd alarmBar = list->AlarmBar()->handle();
    ovp::SendMessage(View().handle(), ov::link::UM_OPEN_QLM);
    auto* practice = dynamic_cast<training::COV3Frame*>(View().Windows().PracticeFrameWindow());
    ASSERT_NE(practice, nullptr);
    ov::CRoundButton* practiceHelp = practice->View().Button(training::COV3ChildView::kHelpId);
    ASSERT_NE(practiceHelp, nullptr);
    const struct {
        std::function<void()> press;
        const char* path;
        const char16_t* title;
    } pages[] = {
        {[this] { Command(CChildView::kGuide); }, "help/guide.html", u"이용안내"},
        {[this] { Command(CChildView::kFeatured); }, "featured/index.html", u"장중특징주"},
        {[this] { Command(CChildView::kRemote); }, "remote.html", u"원격제어"},
        {[this] { Command(CChildView::kInquiry); }, "board.html", u"문의/제안"},
        {[alarmBar] { ovp::SendMessage(alarmBar, ov::WM_COMMAND, CAlarmTopReg::kHelp, 0); }, "help/alarm.html",
         u"알람등록 도움말"},
        {[practiceHelp] {
             // A press and a release of the left button on the button, as the user clicks it.
             const QPointF at = QRectF(practiceHelp->rect()).center();
             for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                 QMouseEvent e(type, at, practiceHelp->mapToGlobal(at), Qt::LeftButton,
                               type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                 QApplication::sendEvent(practiceHelp, &e);
             }
         },
         "help/practice.html", u"QLM 모의매매 도움말"},
    };
    WebServer web(WebOptions{.dataFolder = fs::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/web"});
    std::vector<ov::Packet> shown;
    View().Popups().SetPageRunnerForTesting([&](const ov::Packet& p) { shown.push_back(p); });
    for (const auto& page : pages) {
        SCOPED_TRACE(page.path);
        const QString url = QStringLiteral("http://127.0.0.1:8080/") + QString::fromLatin1(page.path);
        ovp::RecordingUrlOpener browser;
        ovp::SetUrlOpenerForTesting(&browser);
        shown.clear();
        page.press();
        ASSERT_EQ(browser.requests().size(), 1u);
        EXPECT_EQ(browser.requests()[0].url, url);
        EXPECT_TRUE(shown.empty());
        NoBrowser none;
        ovp::SetUrlOpenerForTesting(&none);
        page.press();
        ovp::SetUrlOpenerForTesting(nullptr);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].GetTag("DLGTIT"), page.title);
        EXPECT_EQ(shown[0].GetTag("URL"), url.toStdU16String());
        // The simulated service has the page.
        const Answer got = Read(Get(web.Port(), std::string("/") + page.path));
        EXPECT_EQ(got.status, 200);
        EXPECT_NE(got.body.find("<title>" + ovp::Utf16ToUtf8(page.title) + "</title>"), std::string::npos);
    }
    View().Popups().SetPageRunnerForTesting(nullptr);
    practice->close();
}

}  // namespace
}  // namespace ovui
