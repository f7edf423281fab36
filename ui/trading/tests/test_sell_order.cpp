// The sell panel, the modify / cancel panel and their confirmations: the order rules as tables
// (quantities, credit loans and repayment, price types, same-price and zero-quantity refusals,
// the confirmation settings), what each confirmation shows, and both panels through the
// order-entry container on a program double: the form a holding fills, the loan list, the order
// confirmed or sent at once, the open-order list, a modification and a cancellation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <map>
#include <thread>
#include <vector>

#include "common/ui/COVCheckbox.h"
#include "common/ui/COVComboBox.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/picker/CStkWnd.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "ui/trading/COrderModify.h"
#include "ui/trading/COrderSell.h"
#include "ui/trading/COrderWnd.h"
#include "ui/trading/CPopOrderConfirm.h"
#include "ui/trading/SellOrder.h"
#include "ui/trading/SpinArrows.h"
#include "ui/trading/tests/ProgramDouble.h"
#include "ui/trading/tests/trading_test_helpers.h"

namespace ovui {
namespace {

using trading_test::SaveShot;
using trading_test::U;

// A stock with base price 30,000 and limits 30 percent either side, 39,000 and 21,000. The panel
// test relies on the upper limit to stop the price arrows and on the rate 45 for the margin
// button's text.
std::shared_ptr<const ov::Packet> SellMaster(const char16_t* code, const char16_t* name)
{
    auto p = std::make_shared<ov::Packet>(ov::kind::kPlain);
    p->AddTag("SHCODE", code);
    p->AddTag("HNAME", name);
    p->AddTagInt64("MARKET", 1);
    p->AddTagInt64("ETFGUBUN", 0);
    p->AddTagInt64("UPLMTPRICE", 39000);
    p->AddTagInt64("DNLMTPRICE", 21000);
    p->AddTagInt64("KPRC", 30000);
    p->AddTag("ET_SJKRATE", u"45");
    return p;
}

// A loan date of 0 makes a cash holding and a real date a credit loan; the credit code does not
// decide this, as a loan may carry "00". The bid of 29,950 in the holding's own quote differs from
// the 29,900 in SellProgram's quote, so a test can see which of the two was used.
CJanData SellHolding(int loanDate, std::int64_t qty, std::int64_t sellable, const char16_t* creditCode = u"00")
{
    CJanData h;
    h.code = u"000660";
    h.loanDate = loanDate;
    h.qty = qty;
    h.sellableQty = sellable;
    h.avgPrice = 28000;
    h.creditCode = creditCode;
    h.quote.price = 30000;
    h.quote.bidPrice = 29950;
    h.strategyNo = 1;
    h.holdType = 3;
    h.holdPct = -2.5;
    return h;
}

// An open order as the order lists carry it: code, number, side, quantity, price, ..., unfilled
// quantity in field 7, price type in field 11.
ov::grid::AccountRow OpenOrder(const char16_t* code, const char16_t* no, const char16_t* price, const char16_t* open,
                               const char16_t* type = u"00")
{
    ov::grid::AccountRow row;
    // Fields are counted from 0, so open lands in field 7 and type in field 11. The ordered
    // quantity in field 3 stays 10 whatever is unfilled, so a panel that showed 10 would have read
    // the wrong field.
    row.fields = {code, no, u"매도", u"10", price, u"0", u"0", open, u"0", u"0", u"", type, u"0", u"", u"0", u""};
    // The string_view compares the characters; comparing the bare pointers would test addresses.
    row.stockName = std::u16string_view(code) == u"000660" ? u"SK하이닉스" : u"삼성전자";
    return row;
}

// Maps holdings by Key(), as the panel's balances are. A cash position and two loans of the same
// stock must get different keys, or the later one would replace the earlier and the loan list
// would come up short.
std::map<std::u16string, CJanData> Balances(std::initializer_list<CJanData> holdings)
{
    std::map<std::u16string, CJanData> m;
    for (const CJanData& h : holdings)
        m[h.Key()] = h;
    return m;
}

// A setting left out means that the order is confirmed first; 0 sends it at once. An empty list
// therefore gives the default behaviour.
ov::Packet Settings(std::initializer_list<std::pair<const char*, int>> values)
{
    ov::Packet s(ov::kind::kPlain);
    for (const auto& [k, v] : values)
        s.AddTagInt64(k, v);
    return s;
}

// Runs SellOnOrder without a window: typed inputs and a context go in, and one OrderStep comes out
// that says what the panel has to do. The holding in the context is the one selected in the panel,
// while balances hold everything the account has.
TEST(SellOrderRules, QuantitiesLoansPriceTypesAndTheConfirmation)
{
    const CJanData cash = SellHolding(0, 100, 60);
    const CJanData loanA = SellHolding(20261110, 50, 50, u"01");
    const CJanData loanB = SellHolding(20261201, 40, 40, u"03");
    const auto balances = Balances({cash, loanA, loanB});
    const ov::Packet direct = Settings({{"SELLCF", 0}});
    const ov::Packet confirm = Settings({});
    // Silent and Message are both OrderStep::Kind::Message. A silent refusal has an empty text and
    // just moves the focus to the quantity.
    enum class Out { Silent, Message, Confirm, Send };
    struct Case {
        const char* name;
        std::optional<CJanData> holding;
        SellInputs in;
        const ov::Packet* settings;
        Out out;
        std::u16string text;  // the message, or the sent packet's text
    };
    const std::u16string exceeded = u"매도가능수량을 초과했습니다.";
    const std::u16string notHeld = u"매도가능종목이 아닙니다.\n잔고를 확인해주세요!";
    const std::u16string creditIncomplete = u"신용매도는 상환구분과 대출일을 선택하세요!";
    // The inputs are quantity, price, price type row, credit, repayment row and loan date, with -1
    // and an empty text for nothing chosen. Price type rows 0, 1 and 5 become HOCODE 00, 03 and
    // 61, and of these just 00 sends a PRC. The cash holding has 100 shares but 60 sellable, so 60
    // passes and 61 is refused.
    const Case cases[] = {
        {"cash limit sent at once",
         cash,
         {u"60", u"30,050", 0, false, -1, u""},
         &direct,
         Out::Send,
         u"<PKT><GBN>1006</GBN><IDX>2</IDX><QTY>60</QTY><SINCODE>000</SINCODE><HOCODE>00</HOCODE>"
         u"<PRC>30050</PRC><SHCODE>000660</SHCODE></PKT>"},
        {"above the sellable quantity", cash, {u"61", u"30,050", 0, false, -1, u""}, &direct, Out::Message, exceeded},
        {"zero quantity", cash, {u"0", u"30,050", 0, false, -1, u""}, &direct, Out::Silent, u""},
        {"negative quantity", cash, {u"-5", u"30,050", 0, false, -1, u""}, &direct, Out::Silent, u""},
        {"cash holding switched to credit",
         cash,
         {u"10", u"30,050", 0, true, 1, u"20261110"},
         &direct,
         Out::Message,
         notHeld},
        {"credit repayment",
         loanB,
         {u"40", u"30,050", 0, true, 1, u"20261201"},
         &direct,
         Out::Send,
         u"<PKT><GBN>1006</GBN><IDX>2</IDX><QTY>40</QTY><SINCODE>103</SINCODE><LOANDT>20261201</LOANDT>"
         u"<HOCODE>00</HOCODE><PRC>30050</PRC><SHCODE>000660</SHCODE></PKT>"},
        {"credit without repayment type",
         loanB,
         {u"40", u"30,050", 0, true, -1, u"20261201"},
         &direct,
         Out::Message,
         creditIncomplete},
        {"credit without loan date",
         loanB,
         {u"40", u"30,050", 0, true, 1, u""},
         &direct,
         Out::Message,
         creditIncomplete},
        {"market sell",
         cash,
         {u"10", u"0", 1, false, -1, u""},
         &direct,
         Out::Send,
         u"<PKT><GBN>1006</GBN><IDX>2</IDX><QTY>10</QTY><SINCODE>000</SINCODE><HOCODE>03</HOCODE>"
         u"<SHCODE>000660</SHCODE></PKT>"},
        {"pre-market close price keeps no price",
         cash,
         {u"10", u"30,000", 5, false, -1, u""},
         &direct,
         Out::Send,
         u"<PKT><GBN>1006</GBN><IDX>2</IDX><QTY>10</QTY><SINCODE>000</SINCODE><HOCODE>61</HOCODE>"
         u"<SHCODE>000660</SHCODE></PKT>"},
        {"limit sell at price 0", cash, {u"10", u"0", 0, false, -1, u""}, &direct, Out::Message, u"가격을 설정하세요!"},
        {"confirmed by default", cash, {u"10", u"30,050", 0, false, -1, u""}, &confirm, Out::Confirm, u""},
        {"no holding", std::nullopt, {u"10", u"30,050", 0, false, -1, u""}, &direct, Out::Message, notHeld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 30,000 is the current price and 29,950 the best bid; the bid comes back as HOPRC in the
        // confirmation case.
        SellContext ctx{SellMaster(u"000660", u"SK하이닉스"), c.holding, balances, 30000, 29950, c.settings};
        const OrderStep step = SellOnOrder(c.in, ctx);
        switch (c.out) {
        case Out::Silent:
            EXPECT_EQ(step.kind, OrderStep::Kind::Message);
            EXPECT_EQ(step.text, u"");
            // Quantity 0 and a negative quantity end up here, both without a message box.
            EXPECT_EQ(step.focus, OrderStep::Focus::Quantity);
            break;
        case Out::Message:
            EXPECT_EQ(step.kind, OrderStep::Kind::Message);
            EXPECT_EQ(step.text, c.text);
            EXPECT_EQ(step.title, u"주문에러");
            break;
        case Out::Send:
            EXPECT_EQ(step.kind, OrderStep::Kind::Send);
            EXPECT_EQ(step.packet.GetText(), c.text);
            break;
        case Out::Confirm:
            // The confirmation reads the display tags; what goes to the engine has none of them.
            EXPECT_EQ(step.kind, OrderStep::Kind::Confirm);
            EXPECT_EQ(step.packet.GetTag("TIT"), u"매도주문확인");
            EXPECT_EQ(step.packet.GetTag("HNAME"), u"SK하이닉스");
            EXPECT_EQ(step.packet.GetTagInt64("HOPRC", 0), 29950);
            // ForEngine takes the display tags out again. The result must match what an order sent
            // at once would contain, so confirming does not change the order itself.
            EXPECT_EQ(ForEngine(step.packet).GetText(),
                      u"<PKT><GBN>1006</GBN><IDX>2</IDX><QTY>10</QTY><SINCODE>000</SINCODE><HOCODE>00</HOCODE>"
                      u"<PRC>30050</PRC><SHCODE>000660</SHCODE></PKT>");
            break;
        }
    }
}

// The repayment a loan's credit code preselects; the engine's "00" (or no code) is 자기융자.
TEST(SellOrderRules, RepaymentOfALoansCreditCode)
{
    // The number is the row in the panel's repayment list. A code without a row, such as "05",
    // gives -1: nothing is preselected, and an order without a repayment type is refused until the
    // user picks one.
    const std::pair<std::u16string, int> cases[] = {{u"01", 0}, {u"03", 1}, {u"80", 2},
                                                    {u"00", 1}, {u"", 1},   {u"05", -1}};
    for (const auto& [code, row] : cases)
        EXPECT_EQ(RepayRowOfCreditCode(code), row) << ovp::Utf16ToUtf8(code);
}

// Both rule functions work on the chosen open order and the stock the entry shows. A missing order
// or one of another stock gives Kind::None: no packet and no text, so the caller has to explain it
// to the user itself.
TEST(SellOrderRules, ModifyAndCancel)
{
    const auto stock = SellMaster(u"000660", u"SK하이닉스");
    // CANCLECF is the spelling the code reads; a corrected spelling would be an unknown tag, and
    // the cancellation would be confirmed by default.
    const ov::Packet direct = Settings({{"MODIFYCF", 0}, {"CANCLECF", 0}});
    const ov::Packet confirm = Settings({});
    const auto order = OpenOrder(u"000660", u"1234", u"30050", u"7");
    const auto other = OpenOrder(u"005930", u"99", u"70000", u"3");
    const std::u16string samePrice = u"정정가격이 원주문가격과 같습니다.!\n수량정정시에는 주문취소를 사용하십시요!";
    enum class Act { Modify, Cancel };
    struct Case {
        const char* name;
        Act act;
        std::optional<ov::grid::AccountRow> order;
        ModifyInputs in;
        const ov::Packet* settings;
        OrderStep::Kind kind;
        std::u16string text;
    };
    // The inputs are quantity, price and the market box. A market modification still sends PRC
    // with 0, whereas a market sale leaves the tag out. "30,050" equals the order's "30050"
    // because prices are compared as numbers. A cancellation of 50 against 7 unfilled goes out as
    // typed, so no limit is applied here.
    const Case cases[] = {
        {"modify to market",
         Act::Modify,
         order,
         {u"7", u"0", true},
         &direct,
         OrderStep::Kind::Send,
         u"<PKT><GBN>1006</GBN><IDX>3</IDX><ODRNO>1234</ODRNO><SHCODE>000660</SHCODE><ORDGB>매도</ORDGB>"
         u"<QTY>7</QTY><HOCODE>03</HOCODE><PRC>0</PRC><BS>매도</BS></PKT>"},
        {"modify the price",
         Act::Modify,
         order,
         {u"5", u"30,100", false},
         &direct,
         OrderStep::Kind::Send,
         u"<PKT><GBN>1006</GBN><IDX>3</IDX><ODRNO>1234</ODRNO><SHCODE>000660</SHCODE><ORDGB>매도</ORDGB>"
         u"<QTY>5</QTY><HOCODE>00</HOCODE><PRC>30100</PRC><BS>매도</BS></PKT>"},
        {"modify at the same price",
         Act::Modify,
         order,
         {u"7", u"30,050", false},
         &direct,
         OrderStep::Kind::Message,
         samePrice},
        {"modify with quantity 0",
         Act::Modify,
         order,
         {u"0", u"30,100", false},
         &direct,
         OrderStep::Kind::Message,
         u"정정할 수량을 입력하세요!"},
        {"modify with a negative quantity",
         Act::Modify,
         order,
         {u"-3", u"30,100", false},
         &direct,
         OrderStep::Kind::Message,
         u"정정할 수량을 입력하세요!"},
        {"modify confirmed by default",
         Act::Modify,
         order,
         {u"7", u"0", true},
         &confirm,
         OrderStep::Kind::Confirm,
         u""},
        {"cancel",
         Act::Cancel,
         order,
         {u"7", u"", false},
         &direct,
         OrderStep::Kind::Send,
         u"<PKT><GBN>1006</GBN><IDX>4</IDX><ODRNO>1234</ODRNO><SHCODE>000660</SHCODE><QTY>7</QTY>"
         u"<ORDGB>매도</ORDGB></PKT>"},
        {"cancel above the unfilled quantity, as typed",
         Act::Cancel,
         order,
         {u"50", u"", false},
         &direct,
         OrderStep::Kind::Send,
         u"<PKT><GBN>1006</GBN><IDX>4</IDX><ODRNO>1234</ODRNO><SHCODE>000660</SHCODE><QTY>50</QTY>"
         u"<ORDGB>매도</ORDGB></PKT>"},
        {"cancel with quantity 0",
         Act::Cancel,
         order,
         {u"0", u"", false},
         &direct,
         OrderStep::Kind::Message,
         u"취소할 수량을 입력하세요!"},
        {"cancel confirmed by default",
         Act::Cancel,
         order,
         {u"7", u"", false},
         &confirm,
         OrderStep::Kind::Confirm,
         u""},
        {"an order of another stock", Act::Cancel, other, {u"3", u"", false}, &direct, OrderStep::Kind::None, u""},
        {"no order", Act::Modify, std::nullopt, {u"3", u"1", false}, &direct, OrderStep::Kind::None, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModifyContext ctx{c.order, stock, c.settings};
        const OrderStep step = c.act == Act::Modify ? ModifyOnOrder(c.in, ctx) : CancelOnOrder(c.in, ctx);
        EXPECT_EQ(step.kind, c.kind);
        if (c.kind == OrderStep::Kind::Send) {
            EXPECT_EQ(step.packet.GetText(), c.text);
        }
        if (c.kind == OrderStep::Kind::Message) {
            EXPECT_EQ(step.text, c.text);
            EXPECT_EQ(step.title, u"오르반트레이더V2");
        }
        if (c.kind == OrderStep::Kind::Confirm) {
            EXPECT_EQ(step.packet.GetTag("TIT"), c.act == Act::Modify ? u"주문정정확인" : u"주문취소확인");
            EXPECT_EQ(step.packet.GetTag("HNAME"), u"SK하이닉스");
            // The second argument is returned for a missing tag, so "none" proves that HNAME was
            // taken out and not just emptied.
            EXPECT_EQ(ForEngine(step.packet).GetTag("HNAME", u"none"), u"none");
        }
    }
}

// Builds an order packet with the tags in the order given, as a confirmation popup receives it.
ov::Packet Order(std::initializer_list<std::pair<const char*, const char16_t*>> tags)
{
    ov::Packet p(ov::kind::kOrderCommand);
    for (const auto& [k, v] : tags)
        p.AddTag(k, v);
    return p;
}

// OrderConfirmValues is checked on its own first, then the popup on the same order. The popup's
// button text and colour tell the kinds of order apart, and a credit sale has a text and a colour
// that differ from those of a cash sale.
TEST(OrderConfirmations, RowsButtonsAndTheirResults)
{
    struct Case {
        OrderConfirmKind kind;
        ov::Packet order;
        std::array<std::u16string, 4> values;
        const char16_t* confirmText;
        QColor confirmFace;
        int key;  // the key pressed in the popup
        int result;
        const char* shot;
    };
    // A limit sale shows quantity times price: 1,200 x 30,050 = 36,060,000. A market sale has no
    // price, so the amount is estimated from the best bid, 10 x 29,950 = 299,500, and marked as
    // approximate. Type 61 carries neither price nor bid here and shows 0. A modification groups
    // the digits of its quantity, a cancellation shows the text as it came.
    const Case cases[] = {
        {OrderConfirmKind::Sell,
         Order({{"HNAME", u"SK하이닉스"},
                {"SHCODE", u"000660"},
                {"QTY", u"1200"},
                {"SINCODE", u"000"},
                {"HOCODE", u"00"},
                {"PRC", u"30050"}}),
         {u"지정가", u"1,200", u"30,050", u"36,060,000"},
         u"매도",
         QColor(53, 99, 217),
         Qt::Key_Return,
         1,
         "confirm_sell.png"},
        {OrderConfirmKind::Sell,
         Order({{"HNAME", u"SK하이닉스"},
                {"SHCODE", u"000660"},
                {"QTY", u"10"},
                {"SINCODE", u"103"},
                {"HOCODE", u"03"},
                {"HOPRC", u"29950"}}),
         {u"시장가", u"10", u"-", u"약 299,500"},
         u"신용매도",
         QColor(231, 17, 14),
         Qt::Key_Escape,
         2,
         "confirm_credit_sell.png"},
        {OrderConfirmKind::Sell,
         Order({{"HNAME", u"SK하이닉스"}, {"SHCODE", u"000660"}, {"QTY", u"10"}, {"HOCODE", u"61"}}),
         {u"장개시전시간외종가", u"10", u"0", u"0"},
         u"매도",
         QColor(53, 99, 217),
         Qt::Key_Escape,
         2,
         nullptr},
        {OrderConfirmKind::Modify,
         Order({{"HNAME", u"SK하이닉스"},
                {"SHCODE", u"000660"},
                {"ODRNO", u"1234"},
                {"QTY", u"1500"},
                {"HOCODE", u"03"},
                {"PRC", u"0"}}),
         {u"시장가", u"1234", u"1,500", u"0"},
         u"정정확인",
         QColor(75, 178, 71),
         Qt::Key_Return,
         1,
         "confirm_modify.png"},
        {OrderConfirmKind::Cancel,
         Order({{"HNAME", u"SK하이닉스"}, {"SHCODE", u"000660"}, {"ODRNO", u"1234"}, {"QTY", u"1500"}}),
         {u"주문취소", u"1234", u"1500", u"-"},
         u"취소확인",
         QColor(197, 161, 72),
         Qt::Key_Escape,
         2,
         "confirm_cancel.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.confirmText).toStdString());
        EXPECT_EQ(OrderConfirmValues(c.kind, c.order), c.values);
        // Works on a copy, because the popup's size has to be added and the orders in the table
        // are const.
        ov::Packet run = c.order;
        run.AddTagInt64("WW", 510);
        run.AddTagInt64("HH", 330);
        CPopOrderConfirm popup(c.kind);
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(popup.size(), QSize(510, 330));
            EXPECT_EQ(U(popup.ConfirmButton()->Text()), c.confirmText);
            // A modification's or a cancellation's box closes with "닫기": "취소" beside "정정확인" or
            // "취소확인" reads as cancelling the order.
            EXPECT_EQ(U(popup.CancelButton()->Text()), c.kind == OrderConfirmKind::Sell ? u"취소" : u"닫기");
            EXPECT_EQ(popup.ConfirmButton()->backColor, c.confirmFace);
            // The buttons keep the same places in every kind of confirmation, closing on the left
            // and confirming on the right.
            EXPECT_EQ(popup.CancelButton()->geometry().left(), 130);
            EXPECT_EQ(popup.ConfirmButton()->geometry().left(), 254);
            if (c.shot)
                SaveShot(popup.grab().toImage(), c.shot);
            // Return confirms with result 1 and ESC closes with 2; the popup is ended by this key,
            // so the checks and the grab come before it.
            QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
            QCoreApplication::sendEvent(&popup, &key);
        });
        EXPECT_EQ(popup.DoModalPacket(run, nullptr, false), c.result);
    }
}

// The program as the container sees it: two stocks and a quote.
struct SellProgram : trading_test::ProgramDouble {
    SellProgram()
    {
        master = {
            {u"000660", SellMaster(u"000660", u"SK하이닉스")},
            {u"005930", SellMaster(u"005930", u"삼성전자")},
        };
        // The first value is the current price, the empty one the holding and the last the best
        // bid. A test that needs a holding sets quote.holding before it chooses the stock.
        quote = {30000, 30050, std::nullopt, 29900};
    }
};

// The member order matters. The container is handed both the program and the main window, and
// members are destroyed in reverse, so entry goes first, while the two it refers to still exist.
struct SellScreen {
    SellProgram program;
    ovp::test::Offscreen<QWidget> main;
    std::unique_ptr<COrderWnd> entry;
    SellScreen()
    {
        main->resize(300, 420);
        entry = std::make_unique<COrderWnd>(program.Hosts(), program, main.get());
        entry->setGeometry(0, 0, 280, 400);
        entry->show();
    }
    // The stock chosen; the relay's answer reloads the panels from the view's worker.
    void Choose(const char16_t* code)
    {
        entry->SetStock(program.master.at(code), false);
        ov::Packet answer(ov::kind::kStockSnapshot);
        answer.AddTag("SHCODE", code);
        // RefreshPanels is called from another thread, as in the program, and has to return
        // without waiting for the window thread, which is blocked in join. The panels then change
        // while ServeUntil runs the events.
        std::thread worker([&] { entry->RefreshPanels(answer); });
        worker.join();
        // Compares the pointers, so the panel must show this very master. If the panel already
        // shows the stock, the condition holds from the start and nothing is waited for; to see a
        // reload, a test first chooses the other stock.
        ovp::test::ServeUntil([&] { return entry->Sell()->Stock() == program.master.at(code); });
    }
};

// Presses Return (or ESC) in the confirmation of type T once it shows; `shown` gets the packet
// it shows.
template <class T>
void AnswerConfirmation(int key, const char* shot = nullptr, ov::Packet* shown = nullptr)
{
    QTimer::singleShot(0, [key, shot, shown] {
        T* popup = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = dynamic_cast<T*>(w); p && p->isVisible())
                popup = p;
        // Leaves just the lambda when no visible popup of type T exists, which keeps the lines
        // below from using a null pointer.
        ASSERT_NE(popup, nullptr);
        if (shot)
            SaveShot(popup->grab().toImage(), shot);
        // Copied before the key is sent, while the popup still shows its packet.
        if (shown && popup->packet)
            *shown = *popup->packet;
        QKeyEvent k(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(popup, &k);
    });
}

// One screen goes through a loan, a change of loan, cash and an unheld stock. The count of packets
// in program.engine is carried from step to step, so a refused or cancelled order shows as an
// unchanged count.
TEST(SellPanel, HoldingLoansAndTheOrderThroughTheContainer)
{
    SellScreen s;
    const CJanData cash = SellHolding(0, 100, 60);
    const CJanData loanLate = SellHolding(20261201, 40, 40, u"03");
    const CJanData loanEarly = SellHolding(20261110, 50, 50, u"01");
    // The late loan is passed before the early one, and the list must still begin with 20261110.
    s.program.balances = Balances({cash, loanLate, loanEarly});
    // The quote's holding decides what the form is filled with: this loan's date, its code "03" as
    // repayment row 1, and its 40 sellable shares.
    s.program.quote.holding = loanLate;
    s.entry->SelectTab(2);
    s.Choose(u"000660");
    COrderSell& sell = *s.entry->Sell();
    // A credit holding: its loan chosen, its repayment type preselected, the loans oldest first.
    ASSERT_EQ(sell.List(COrderSell::kLoanDate)->count(), 2);
    EXPECT_EQ(U(sell.List(COrderSell::kLoanDate)->itemText(0)), u"20261110");
    EXPECT_EQ(U(sell.List(COrderSell::kLoanDate)->currentText()), u"20261201");
    EXPECT_EQ(U(sell.List(COrderSell::kRepay)->currentText()), u"자기융자상환");
    EXPECT_TRUE(sell.Box(COrderSell::kCredit)->GetCheck());
    EXPECT_EQ(U(sell.Field(COrderSell::kQty)->text()), u"40");
    EXPECT_EQ(U(sell.Field(COrderSell::kPrice)->text()), u"30,000");
    EXPECT_EQ(U(sell.Button(COrderSell::kMargin)->Text()), u"45");
    EXPECT_EQ(U(sell.Picker(COrderSell::kCode)->GetText()), u"000660");
    EXPECT_EQ(U(sell.Picker(COrderSell::kName)->GetText()), u"SK하이닉스");
    SaveShot(s.entry->grab().toImage(), "sell_panel.png");

    // Confirmed with Enter: the engine gets the credit repayment without the display tags.
    AnswerConfirmation<CPopSellConfirm>(Qt::Key_Return, "confirm_sell_panel.png");
    sell.Command(COrderSell::kOrder);
    ASSERT_EQ(s.program.engine.size(), 1u);
    EXPECT_EQ(s.program.engine[0].GetText(),
              u"<PKT><GBN>1006</GBN><IDX>2</IDX><QTY>40</QTY><SINCODE>103</SINCODE><LOANDT>20261201</LOANDT>"
              u"<HOCODE>00</HOCODE><PRC>30000</PRC><SHCODE>000660</SHCODE></PKT>");

    // The other loan chosen in the list: its sellable quantity; ESC in the confirmation sends nothing.
    sell.ChooseLoanDate(0);
    EXPECT_EQ(sell.Holding()->loanDate, 20261110);
    EXPECT_EQ(U(sell.Field(COrderSell::kQty)->text()), u"50");
    AnswerConfirmation<CPopSellConfirm>(Qt::Key_Escape);
    sell.Command(COrderSell::kOrder);
    EXPECT_EQ(s.program.engine.size(), 1u);

    // Cash chosen for a loan: refused, nothing sent; the quantity step and "가".
    s.program.settings = Settings({{"SELLCF", 0}});
    sell.Command(COrderSell::kCash);
    sell.Command(COrderSell::kOrder);
    EXPECT_EQ(s.program.messages, std::vector<std::u16string>{u"매도가능종목이 아닙니다.\n잔고를 확인해주세요!"});
    EXPECT_EQ(s.program.engine.size(), 1u);
    sell.Field(COrderSell::kQty)->setText(QStringLiteral("1"));
    // Spin 121 belongs to the quantity and 122 to the price. The quantity arrows stop at 1. The
    // all-quantity button then fills in the 50 sellable shares of the selected loan, although cash
    // is ticked.
    sell.Spin(121)->Click(-1);
    EXPECT_EQ(U(sell.Field(COrderSell::kQty)->text()), u"1");
    sell.Command(COrderSell::kAllQty);
    EXPECT_EQ(U(sell.Field(COrderSell::kQty)->text()), u"50");

    // The market box: no price; the price step stops at the upper limit.
    sell.Box(COrderSell::kMarketBox)->SetCheck(true);
    sell.Command(COrderSell::kMarketBox);
    EXPECT_EQ(U(sell.Field(COrderSell::kPrice)->text()), u"0");
    EXPECT_EQ(sell.List(COrderSell::kPriceType)->currentIndex(), 1);
    sell.Box(COrderSell::kMarketBox)->SetCheck(false);
    sell.Command(COrderSell::kMarketBox);
    // The first step goes from 38,950 to 39,000, the upper limit in SellMaster, and the second one
    // has no effect.
    sell.Field(COrderSell::kPrice)->SetInt64(38950);
    sell.Spin(122)->Click(1);
    sell.Spin(122)->Click(1);
    EXPECT_EQ(U(sell.Field(COrderSell::kPrice)->text()), u"39,000");

    // A market sale of the loan is estimated at the book's best bid (its quote's field 22), not
    // at a price the holding's own quote kept.
    s.program.settings = Settings({});
    sell.Command(COrderSell::kCredit);
    sell.Box(COrderSell::kMarketBox)->SetCheck(true);
    sell.Command(COrderSell::kMarketBox);
    ov::Packet shown(ov::kind::kPlain);
    AnswerConfirmation<CPopSellConfirm>(Qt::Key_Escape, "confirm_sell_market.png", &shown);
    sell.Command(COrderSell::kOrder);
    // 29,900 is the bid of the program's quote; 29,950 here would mean that the holding's own
    // quote was read. The estimate follows from it: 50 shares x 29,900 = 1,495,000.
    EXPECT_EQ(shown.GetTagInt64("HOPRC", 0), 29900);
    EXPECT_EQ(shown.GetTagInt64("CPRC", 0), 30000);
    EXPECT_EQ(OrderConfirmValues(OrderConfirmKind::Sell, shown)[3], u"약 1,495,000");
    EXPECT_EQ(s.program.engine.size(), 1u);
    // Back to a limit price and to sending at once, because the orders below are expected to reach
    // the engine without a popup.
    sell.Box(COrderSell::kMarketBox)->SetCheck(false);
    sell.Command(COrderSell::kMarketBox);
    s.program.settings = Settings({{"SELLCF", 0}});

    // A cash holding: cash chosen, no loan selected, sent at once.
    s.program.quote.holding = cash;
    // Goes to the other stock and back, because the new holding is taken up when the panel loads a
    // stock, and Choose would not wait for one already shown.
    s.Choose(u"005930");
    s.Choose(u"000660");
    EXPECT_TRUE(sell.Box(COrderSell::kCash)->GetCheck());
    EXPECT_EQ(sell.List(COrderSell::kLoanDate)->currentIndex(), -1);
    sell.Command(COrderSell::kOrder);
    ASSERT_EQ(s.program.engine.size(), 2u);
    EXPECT_EQ(s.program.engine[1].GetTag("SINCODE"), u"000");
    EXPECT_EQ(s.program.engine[1].GetTagInt64("QTY", 0), 60);

    // A loan as the engine reports it, credit code "00": credit and "자기융자상환" preselected.
    const CJanData engineLoan = SellHolding(20261201, 40, 40, u"00");
    s.program.balances = Balances({cash, engineLoan});
    s.program.quote.holding = engineLoan;
    s.Choose(u"005930");
    s.Choose(u"000660");
    EXPECT_TRUE(sell.Box(COrderSell::kCredit)->GetCheck());
    EXPECT_EQ(U(sell.List(COrderSell::kRepay)->currentText()), u"자기융자상환");
    sell.Command(COrderSell::kOrder);
    ASSERT_EQ(s.program.engine.size(), 3u);
    EXPECT_EQ(s.program.engine[2].GetTag("SINCODE"), u"103");
    EXPECT_EQ(s.program.engine[2].GetTag("LOANDT"), u"20261201");

    // A stock the account does not hold: the press says why nothing is sent.
    s.program.messages.clear();
    s.Choose(u"005930");
    // The program's quote still carries the loan of the other stock, and the panel must not take
    // it for this one; otherwise the press below would try to sell shares the account does not
    // hold.
    ASSERT_FALSE(sell.Holding());
    sell.Command(COrderSell::kOrder);
    EXPECT_EQ(s.program.messages, std::vector<std::u16string>{u"매도가능종목이 아닙니다.\n잔고를 확인해주세요!"});
    EXPECT_EQ(s.program.engine.size(), 3u);
}

// Takes an open order from the list through a refused, a confirmed and an immediate command, then
// covers the cases without a usable order. The container passes on both the list and the selected
// order, so the test drives them through entry and not through the panel.
TEST(ModifyPanel, OpenOrdersChosenModifiedAndCancelled)
{
    SellScreen s;
    s.program.openOrders = {OpenOrder(u"000660", u"1234", u"30050", u"7"),
                            OpenOrder(u"005930", u"77", u"70000", u"3", u"82")};
    s.entry->SelectTab(3);
    s.Choose(u"000660");
    // Tells the panels that the open orders changed. The list takes in both rows, although one is
    // of a stock the entry does not show; the check on the stock is made when an order is chosen.
    s.entry->OnOpenOrdersChanged();
    COrderModify& modify = *s.entry->Modify();
    EXPECT_EQ(modify.OrderList()->Model().Rows().size(), 2u);

    // The order chosen through the main view: its number, unfilled quantity and price.
    s.entry->ShowSelectedOrder(s.program.openOrders[0]);
    EXPECT_EQ(U(modify.Field(COrderModify::kOrderNo)->text()), u"1234") << "as its confirmation writes it";
    EXPECT_EQ(U(modify.Field(COrderModify::kQty)->text()), u"7");
    EXPECT_EQ(U(modify.Field(COrderModify::kPrice)->text()), u"30,050");
    // The quantity step stays between 1 and the unfilled quantity.
    modify.Spin(121)->Click(1);
    EXPECT_EQ(U(modify.Field(COrderModify::kQty)->text()), u"7");
    SaveShot(s.entry->grab().toImage(), "modify_panel.png");

    // Same price: refused; to market, confirmed with Enter.
    modify.Command(COrderModify::kModify);
    ASSERT_EQ(s.program.messages.size(), 1u);
    EXPECT_TRUE(s.program.engine.empty());
    modify.Box(COrderModify::kMarketBox)->SetCheck(true);
    modify.Command(COrderModify::kMarketBox);
    AnswerConfirmation<CPopModifyConfirm>(Qt::Key_Return);
    modify.Command(COrderModify::kModify);
    ASSERT_EQ(s.program.engine.size(), 1u);
    EXPECT_EQ(s.program.engine[0].GetText(),
              u"<PKT><GBN>1006</GBN><IDX>3</IDX><ODRNO>1234</ODRNO><SHCODE>000660</SHCODE><ORDGB>매도</ORDGB>"
              u"<QTY>7</QTY><HOCODE>03</HOCODE><PRC>0</PRC><BS>매도</BS></PKT>");

    // Cancelled at once; any rebuild of the list drops the choice.
    s.program.settings = Settings({{"CANCLECF", 0}});
    modify.Command(COrderModify::kCancel);
    ASSERT_EQ(s.program.engine.size(), 2u);
    EXPECT_EQ(s.program.engine[1].GetTagInt64("IDX", 0), 4);
    s.entry->OnOpenOrdersChanged();
    // Rebuilding drops the selection and empties the quantity even though the order is still
    // listed, so a later press cannot act on a row that may have changed.
    EXPECT_FALSE(modify.SelectedOrder());
    EXPECT_EQ(U(modify.Field(COrderModify::kQty)->text()), u"");

    // A press with nothing chosen sends nothing and says why: the order left the list (filled or
    // cancelled meanwhile), or none was chosen.
    s.program.messages.clear();
    s.entry->ShowSelectedOrder(s.program.openOrders[0]);
    // Copied before the erase, since openOrders[0] is a different order afterwards.
    const auto gone = s.program.openOrders[0];
    s.program.openOrders.erase(s.program.openOrders.begin());
    s.entry->OnOpenOrdersChanged();
    // The panel remembers the number of the order that left the list, so both commands can name
    // 1234. Passing nullopt forgets it, and the next press gets the general request to choose an
    // order.
    modify.Command(COrderModify::kCancel);
    modify.Command(COrderModify::kModify);
    s.entry->ShowSelectedOrder(std::nullopt);
    modify.Command(COrderModify::kModify);
    EXPECT_EQ(s.program.engine.size(), 2u);
    const std::u16string goneText = u"주문번호 1234 은(는) 이미 체결되었거나 취소되어 정정/취소할 수 없습니다.";
    EXPECT_EQ(s.program.messages,
              (std::vector<std::u16string>{goneText, goneText, u"정정/취소할 주문을 미체결 목록에서 선택하세요."}));
    // Put back at the front so that index 1 is again the order of 005930, which the steps below
    // use.
    s.program.openOrders.insert(s.program.openOrders.begin(), gone);
    s.entry->OnOpenOrdersChanged();

    // An order of another stock, or of type 82, while the entry shows this stock.
    s.entry->ShowSelectedOrder(s.program.openOrders[1]);
    EXPECT_FALSE(modify.SelectedOrder());
    s.Choose(u"005930");
    s.entry->ShowSelectedOrder(s.program.openOrders[1]);
    EXPECT_EQ(U(modify.Field(COrderModify::kOrderNo)->text()), u"77");
    EXPECT_FALSE(modify.Box(COrderModify::kMarketBox)->isEnabled());
}

}  // namespace
}  // namespace ovui
