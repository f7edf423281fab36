// The order-entry container with the buy panel, on a program double: the 3003 request once per
// stock, the reload from the worker (defaults from the settings and the quote), the book's price
// clicks, the default stock, the tab strip, and "매수" through to the engine: direct, confirmed
// with Enter, cancelled, and on credit after the orderable-quantity answer; a grab of the panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTimer>

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "common/link/WindowMessages.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/COVComboBox.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/picker/CStkWnd.h"
#include "platform/testing/OffscreenWindow.h"
#include "ui/trading/COrderBuy.h"
#include "ui/trading/COrderModify.h"
#include "ui/trading/COrderSell.h"
#include "ui/trading/COrderWnd.h"
#include "ui/trading/CPopBuyConfirm.h"
#include "ui/trading/tests/ProgramDouble.h"
#include "ui/trading/tests/trading_test_helpers.h"

namespace ovui {
namespace {

using trading_test::SaveShot;
using trading_test::U;
using UmEnginePacket = ovp::OwnedMessage<ov::link::UM_PACKET, ov::Packet>;

// The main view as the panels see it: it records the stocks it is asked to make current.
class MainView : public ovp::WidgetWindow {
public:
    std::vector<std::u16string> selected;
    // What the program's view does with a stock chosen in a panel: the order entry shows it.
    std::function<void(std::shared_ptr<const ov::Packet>)> choose;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        return ovp::MessageRouter(msg, w, l)
            .On<ov::grid::UmSelectStock>([this](ovp::WPARAM, std::unique_ptr<ov::grid::GridMessage> m) {
                selected.push_back(m->master->GetTag("SHCODE"));
                if (choose)
                    choose(m->master);
            })
            .Or([&] { return WidgetWindow::WindowProc(msg, w, l); });
    }
};

std::shared_ptr<const ov::Packet> Master(const char16_t* code, const char16_t* name, const char16_t* rate = u"")
{
    auto p = std::make_shared<ov::Packet>(ov::kind::kPlain);
    p->AddTag("SHCODE", code);
    p->AddTag("HNAME", name);
    p->AddTagInt64("MARKET", 1);
    p->AddTagInt64("ETFGUBUN", 0);
    p->AddTagInt64("UPLMTPRICE", 39000);
    p->AddTagInt64("DNLMTPRICE", 21000);
    p->AddTagInt64("KPRC", 30000);
    if (*rate)
        p->AddTag("ET_SJKRATE", rate);
    return p;
}

// The program as the container sees it: two stocks, a quote, the amounts and a market status.
struct EntryProgram : trading_test::ProgramDouble {
    EntryProgram()
    {
        master = {
            {u"005930", Master(u"005930", u"삼성전자")},
            {u"000660", Master(u"000660", u"SK하이닉스", u"45")},
        };
        quote = {30000, 30050, std::nullopt};
        amounts = {10000000, 20000000, 20261215};
        marketStatus = {{1, 21}};
    }
};

// An automatic buy (29,000 ~ 31,000, 60 of 100 shares bought) and a close-price buy (12.14 ~
// 12.18, 30 shares) of the stock.
void GiveTradingRecords(EntryProgram& program)
{
    CMMData autoTrade;
    autoTrade.buyHigh = 31000;
    autoTrade.buyLow = 29000;
    autoTrade.targetQty = 100;
    autoTrade.remainingQty = 40;
    CMMData closeTrade;
    closeTrade.startDate = 20261214;
    closeTrade.endDate = 20261218;
    closeTrade.targetQty = 30;
    program.autoTrade = autoTrade;
    program.closeTrade = closeTrade;
}

struct Screen {
    EntryProgram program;
    ovp::test::Offscreen<MainView> main;
    std::unique_ptr<COrderWnd> entry;
    Screen()
    {
        main->resize(300, 420);
        program.mainView = main.handle();
        entry = std::make_unique<COrderWnd>(program.Hosts(), program, main.get());
        entry->setGeometry(0, 0, 280, 400);
        entry->show();
    }
    COrderBuy& buy() const { return *entry->Buy(); }
    // The stock chosen, then the relay's 3003 answer reloads the panels from the view's worker.
    void Choose(const char16_t* code)
    {
        entry->SetStock(program.master.at(code), false);
        ov::Packet answer(ov::kind::kStockSnapshot);
        answer.AddTag("SHCODE", code);
        std::thread worker([&] { entry->RefreshPanels(answer); });
        worker.join();
        ovp::test::ServeUntil([&] { return buy().Stock() == program.master.at(code); });
    }
    void Press(int id) const { ovp::SendMessage(buy().handle(), ov::WM_COMMAND, static_cast<ovp::WPARAM>(id), 0); }
};

TEST(OrderEntry, StockRequestReloadAndPriceClicks)
{
    Screen s;
    // A recent-list entry: its master record becomes current; the request names the entry's code.
    auto entryRecord = std::make_shared<ov::Packet>(ov::kind::kPlain);
    entryRecord->AddTag("SHCODE", u"005930");
    entryRecord->AddTag("HNAME", u"삼성전자");
    entryRecord->AddTagInt64("MARKET", 1);
    s.entry->SetStock(entryRecord, false);
    s.entry->SetStock(entryRecord, false);
    ASSERT_EQ(s.program.relay.size(), 1u);
    EXPECT_EQ(s.program.relay[0].GetText(), u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><P_SHOCODE></P_SHOCODE>"
                                            u"<MARKET>1</MARKET><SOC>1</SOC><PXR>1</PXR></PKT>");
    EXPECT_EQ(s.entry->CurrentStock(), s.program.master.at(u"005930"));
    EXPECT_EQ(s.program.recent.size(), 1u);
    EXPECT_EQ(U(s.buy().Picker(COrderBuy::kCode)->GetText()), u"005930");
    EXPECT_EQ(U(s.buy().Picker(COrderBuy::kName)->GetText()), u"삼성전자");

    // The relay's answer reloads the panel from the worker: the quote's price, WON / price shares.
    ov::Packet answer(ov::kind::kStockSnapshot);
    answer.AddTag("SHCODE", u"005930");
    std::thread worker([&] { s.entry->RefreshPanels(answer); });
    worker.join();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return s.buy().Stock() != nullptr; }));
    EXPECT_EQ(U(s.buy().Field(COrderBuy::kPrice)->text()), u"30,000");
    EXPECT_EQ(U(s.buy().Field(COrderBuy::kQty)->text()), u"3");
    EXPECT_EQ(U(s.buy().Field(COrderBuy::kTarget)->text()), u"3.0");
    EXPECT_EQ(U(s.buy().Field(COrderBuy::kStop)->text()), u"-3.0");
    EXPECT_EQ(U(s.buy().Button(COrderBuy::kMargin)->Text()), u"100");
    EXPECT_FALSE(s.buy().Box(COrderBuy::kCredit)->isEnabled());

    // Another stock: the request names the old code; its margin rate allows credit.
    s.Choose(u"000660");
    ASSERT_EQ(s.program.relay.size(), 2u);
    EXPECT_EQ(s.program.relay[1].GetTag("P_SHOCODE"), u"005930");
    EXPECT_EQ(U(s.buy().Button(COrderBuy::kMargin)->Text()), u"45");
    EXPECT_TRUE(s.buy().Box(COrderBuy::kCredit)->isEnabled());

    // A price clicked in the book.
    s.entry->SetPrice(30050);
    EXPECT_EQ(U(s.buy().Field(COrderBuy::kPrice)->text()), u"30,050");
    EXPECT_EQ(s.entry->BuyInputs().price, u"30,050");
    EXPECT_EQ(s.entry->BuyInputs().code, u"000660");
    s.entry->SelectTab(2);
    s.entry->SetPrice(29000);
    EXPECT_EQ(U(s.buy().Field(COrderBuy::kPrice)->text()), u"30,050");
}

// A price typed into the buy page reads with separators as it is typed; what is not a price stays
// as typed.
TEST(OrderEntry, ATypedPriceTakesItsSeparators)
{
    Screen s;
    s.Choose(u"005930");
    ov::COVEdit* price = s.buy().Field(COrderBuy::kPrice);
    const auto type = [&](const QString& keys) {
        for (QChar c : keys) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(price, &key);
        }
        return U(price->text());
    };
    price->clear();
    EXPECT_EQ(type(QStringLiteral("47400")), u"47,400");
    EXPECT_EQ(price->cursorPosition(), price->text().size());
    // A digit typed before the last three: the caret stays before the same digits.
    price->setCursorPosition(2);  // "47|,400"
    EXPECT_EQ(type(QStringLiteral("1")), u"471,400");
    EXPECT_EQ(price->cursorPosition(), 3);
    price->clear();
    EXPECT_EQ(type(QStringLiteral("4a00")), u"4a00");
}

TEST(OrderEntry, DefaultStockAndTheTabStrip)
{
    struct Case {
        bool recent;
        bool inMaster;
        std::vector<std::u16string> selected;
    };
    for (const Case& c : {Case{false, true, {u"005930"}}, Case{true, true, {u"000660"}}, Case{false, false, {}}}) {
        Screen s;
        if (c.recent)
            s.program.recent.push_back(s.program.master.at(u"000660"));
        if (!c.inMaster)
            s.program.master.erase(u"005930");
        s.entry->InitPanels();
        ovp::test::ServeFor(std::chrono::milliseconds(0));
        ovp::test::ServeUntil([&] { return s.main->selected.size() >= c.selected.size(); });
        EXPECT_EQ(s.main->selected, c.selected);
    }
    struct Click {
        double x, y;
        int tab;
    };
    Screen s;
    const double w = s.entry->width();
    for (const Click& c : {Click{w / 3, 10, 2}, Click{w / 3 - 1, 10, 1}, Click{2 * w / 3, 5, 3}, Click{10, 30, 3}}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(c.x, c.y), s.entry->mapToGlobal(QPointF(c.x, c.y)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(s.entry.get(), &press);
        EXPECT_EQ(s.entry->Tab(), c.tab) << c.x << "," << c.y;
    }
}

TEST(OrderEntry, BuyReachesTheEngineDirectConfirmedAndOnCredit)
{
    enum class Path { Direct, ConfirmEnter, ConfirmCancel, Credit, CreditRefused };
    struct Case {
        Path path;
        std::size_t sent;
        const char* shot;
    };
    for (const Case& c : {Case{Path::Direct, 1, "buy-panel.png"}, Case{Path::ConfirmEnter, 1, nullptr},
                          Case{Path::ConfirmCancel, 0, nullptr}, Case{Path::Credit, 2, nullptr},
                          Case{Path::CreditRefused, 1, nullptr}}) {
        SCOPED_TRACE(static_cast<int>(c.path));
        Screen s;
        s.program.settings.AddTagInt64("BUYCF", c.path == Path::ConfirmEnter || c.path == Path::ConfirmCancel ? 1 : 0);
        CJanData holding;
        holding.code = u"000660";
        holding.qty = 120;
        holding.avgPrice = 31000;
        holding.quote.price = 30000;
        s.program.quote.holding = holding;
        s.Choose(u"000660");
        s.entry->SetPrice(30050);
        s.buy().Field(COrderBuy::kQty)->setText(QStringLiteral("7"));
        if (c.path == Path::Credit || c.path == Path::CreditRefused)
            s.Press(COrderBuy::kCredit);
        if (c.shot)
            SaveShot(s.entry->grab().toImage(), c.shot);
        if (c.path == Path::ConfirmEnter || c.path == Path::ConfirmCancel) {
            QTimer::singleShot(0, [&] {
                CPopBuyConfirm* popup = nullptr;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* p = dynamic_cast<CPopBuyConfirm*>(w); p && p->isVisible())
                        popup = p;
                ASSERT_NE(popup, nullptr);
                QKeyEvent key(QEvent::KeyPress, c.path == Path::ConfirmEnter ? Qt::Key_Return : Qt::Key_Escape,
                              Qt::NoModifier);
                QCoreApplication::sendEvent(popup, &key);
            });
        }
        s.Press(COrderBuy::kOrder);
        if (c.path == Path::Credit || c.path == Path::CreditRefused) {
            ASSERT_EQ(s.program.engine.size(), 1u);
            const ov::Packet& query = s.program.engine[0];
            EXPECT_EQ(query.GetTagInt64("IDX", 0), 8);
            ov::Packet answer = query;
            answer.AddTag(c.path == Path::Credit ? "QTY" : "ERR", c.path == Path::Credit ? u"500" : u"1");
            ovp::Post<UmEnginePacket>(s.entry->handle(), 0, std::make_unique<ov::Packet>(answer));
            ovp::test::ServeUntil([&] { return s.program.engine.size() > 1 || !s.program.messages.empty(); });
        }
        ASSERT_EQ(s.program.engine.size(), c.sent);
        if (c.path == Path::CreditRefused) {
            EXPECT_EQ(s.program.messages, std::vector<std::u16string>{u"주문가능수량을 조회하지 못했습니다."});
            continue;
        }
        if (c.sent == 0)
            continue;
        const ov::Packet& order = s.program.engine.back();
        EXPECT_EQ(order.GetTagInt64("IDX", 0), 1);
        EXPECT_EQ(order.GetTag("SHCODE"), u"000660");
        EXPECT_EQ(order.GetTagInt64("PRC", 0), 30050);
        EXPECT_EQ(order.GetTagInt64("QTY", 0), 7);
        EXPECT_EQ(order.GetTag("SINCODE"), c.path == Path::Credit ? u"003" : u"000");
        for (const char* tag : {"TIT", "WW", "HH", "CPRC", "HOPRC", "HNAME"})
            EXPECT_EQ(order.GetTag(tag, u"none"), u"none") << tag;
        EXPECT_TRUE(s.program.messages.empty());
    }
}

// The stock pickers: the lists the container hands them once the engine is ready, a code typed
// into the code picker chooses the stock through the main view, and the main view may close their
// drop lists.
TEST(OrderEntry, StockPickersChooseThroughTheMainView)
{
    Screen s;
    s.program.recent.push_back(s.program.master.at(u"000660"));
    s.entry->InitPanels();
    ov::picker::CStkWnd* code = s.buy().Picker(COrderBuy::kCode);
    ov::picker::CStkWnd* name = s.buy().Picker(COrderBuy::kName);
    ASSERT_NE(code, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(code->stockList.size(), 2u);
    EXPECT_EQ(name->stockList.size(), 2u);
    ASSERT_EQ(code->recentList.size(), 1u);
    EXPECT_EQ(code->recentList[0]->GetTag("SHCODE"), u"000660");
    // The sell and the modify pages' pickers as well: six drop lists the main view closes.
    ASSERT_EQ(s.program.dropdownOwners.size(), 6u);
    EXPECT_EQ(s.program.dropdownOwners[0], code->handle());
    EXPECT_EQ(s.program.dropdownOwners[1], name->handle());
    EXPECT_EQ(s.entry->Sell()->Picker(COrderSell::kCode)->stockList.size(), 2u);
    EXPECT_EQ(s.entry->Modify()->Picker(COrderModify::kCode)->recentList.size(), 1u);
    EXPECT_TRUE(code->SearchButton()->isVisible());
    EXPECT_FALSE(name->SearchButton()->isVisible());
    // The default stock (the recent one) went to the main view; then a code typed and its key up.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return s.main->selected.size() == 1; }));
    code->Edit()->setText(QStringLiteral("005930"));
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
    QCoreApplication::sendEvent(code->Edit(), &up);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return s.main->selected.size() == 2; }));
    EXPECT_EQ(s.main->selected[1], u"005930");
    EXPECT_TRUE(code->isVisible()) << "a choice leaves the picker shown";
}

// An order goes only for the stock the pickers show: a code of no stock typed into the code picker
// clears the panel and says so; a code left in the picker without being chosen, or an unknown one
// the panel has not noticed yet, sends nothing either (the last stock is never ordered instead).
TEST(OrderEntry, AnOrderGoesOnlyForTheStockThePickersShow)
{
    enum class Entry { Typed, LeftUnknown, LeftOther };
    const std::u16string unknown = u"종목코드 123456에 해당하는 종목이 없습니다.\n종목을 다시 선택하세요.";
    const std::u16string mismatch = u"화면의 종목코드와 종목명이 맞지 않습니다.\n종목을 다시 선택하세요.";
    const struct {
        const char* name;
        bool sellPage;
        Entry entry;
        const char16_t* code;
        std::vector<std::u16string> messages;  // after the typing, then after the order button
        bool cleared;
    } cases[] = {
        {"typed on the buy page", false, Entry::Typed, u"123456", {unknown, unknown}, true},
        {"left unknown on the buy page", false, Entry::LeftUnknown, u"123456", {unknown}, true},
        {"left unknown on the sell page", true, Entry::LeftUnknown, u"123456", {unknown}, true},
        {"another stock not chosen", false, Entry::LeftOther, u"005930", {mismatch}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        s.program.settings.AddTagInt64("BUYCF", 0);
        s.program.settings.AddTagInt64("SELLCF", 0);
        CJanData holding;
        holding.code = u"000660";
        holding.qty = holding.sellableQty = 10;
        holding.avgPrice = 30000;
        s.program.quote.holding = holding;
        s.Choose(u"000660");
        if (c.sellPage)
            s.entry->SelectTab(2);
        ov::picker::CStkWnd* code =
            c.sellPage ? s.entry->Sell()->Picker(COrderSell::kCode) : s.buy().Picker(COrderBuy::kCode);
        ov::picker::CStkWnd* name =
            c.sellPage ? s.entry->Sell()->Picker(COrderSell::kName) : s.buy().Picker(COrderBuy::kName);
        if (c.entry == Entry::Typed) {
            code->Edit()->clear();
            code->Edit()->setFocus();
            for (const char16_t ch : std::u16string_view(c.code)) {
                const QString t(QChar{ch});
                QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (ch - u'0'), Qt::NoModifier, t);
                QCoreApplication::sendEvent(code->Edit(), &press);
            }
            ASSERT_TRUE(ovp::test::ServeUntil([&] { return !s.program.messages.empty(); }));
            EXPECT_EQ(s.buy().Stock(), nullptr);
            EXPECT_TRUE(name->GetText().isEmpty());
        } else {
            code->Edit()->setText(QString::fromStdU16String(c.code));
        }
        const ovp::Hwnd target = c.sellPage ? s.entry->Sell()->handle() : s.buy().handle();
        ovp::SendMessage(
            target, ov::WM_COMMAND,
            c.sellPage ? static_cast<ovp::WPARAM>(COrderSell::kOrder) : static_cast<ovp::WPARAM>(COrderBuy::kOrder), 0);
        EXPECT_TRUE(s.program.engine.empty()) << "nothing is ordered, least of all the last stock";
        EXPECT_EQ(s.program.messages, c.messages);
        const auto& shown = c.sellPage ? s.entry->Sell()->Stock() : s.buy().Stock();
        EXPECT_EQ(shown == nullptr, c.cleared);
        if (c.cleared) {
            EXPECT_TRUE(name->GetText().isEmpty());
        }
    }
}

// The reload returns to a limit order only while the hub knows the state of the stock's market;
// the information area shows the stock's automatic-trading and close-price-trading records, read
// again on a balance change.
TEST(OrderEntry, MarketStateAndTheAutomaticTradingRows)
{
    for (const bool status : {true, false}) {
        Screen s;
        if (!status)
            s.program.marketStatus.clear();
        s.Choose(u"005930");
        s.buy().Box(COrderBuy::kMarketBox)->SetCheck(true);  // as a click leaves it
        s.Press(COrderBuy::kMarketBox);
        ASSERT_EQ(s.buy().List(COrderBuy::kPriceType)->currentIndex(), 1);
        s.Choose(u"000660");
        EXPECT_EQ(s.buy().List(COrderBuy::kPriceType)->currentIndex(), status ? 0 : 1) << status;
        EXPECT_EQ(s.buy().Box(COrderBuy::kMarketBox)->GetCheck(), !status) << status;
    }

    Screen s;
    s.Choose(u"005930");
    const QImage before = s.buy().grab().toImage();
    GiveTradingRecords(s.program);
    s.entry->OnBalanceChanged();
    const QImage after = s.buy().grab().toImage();
    SaveShot(after, "buy-panel-auto-rows.png");
    // Ink beside "자동매매" (y 318) and "종가매매" (y 346) only once the records are there.
    auto ink = [](const QImage& img, int y) {
        int n = 0;
        for (int yy = y; yy < y + 19; ++yy)
            for (int x = 73; x < std::min(339, img.width()); ++x)
                n += img.pixelColor(x, yy).lightness() < 110;
        return n;
    };
    for (int y : {318, 346}) {
        EXPECT_EQ(ink(before, y), 0) << y;
        EXPECT_GT(ink(after, y), 30) << y;
    }
}

// The order pages show the live holding of their own stock: its figures as the engine link holds
// them now (a holding bought a moment ago included, the view's old copy never), its rate at the
// book's live price in the sign's colour, never another stock's holding; and both pages draw the
// automatic-trading and close-price lines of the stock.
TEST(OrderEntry, OrderPagesShowTheLiveHoldingOfTheirStockAndItsTradingLines)
{
    // Pixels of a colour, or dark ones, in a cell of the holding area.
    auto count = [](const QImage& img, QRect r, std::optional<QColor> colour) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= std::min(r.right(), img.width() - 1); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += colour ? (std::abs(c.red() - colour->red()) < 40 && std::abs(c.green() - colour->green()) < 40 &&
                               std::abs(c.blue() - colour->blue()) < 40 && c.red() + c.green() + c.blue() < 600)
                            : c.lightness() < 110;
            }
        return n;
    };
    const QRect qtyCell(73, 230, 60, 19), rateCell(209, 230, 60, 19);
    const QColor up(231, 17, 14), down(30, 40, 235);
    enum class Held { ViewCopyStale, BoughtJustNow, OtherStockChosen };
    const struct {
        const char* name;
        bool sellPage;
        Held held;
        std::int64_t bookPrice;
        bool shown;
        std::optional<QColor> rateColour;
    } cases[] = {
        {"buy page: rate at the live price", false, Held::ViewCopyStale, 140000, true, up},
        {"sell page: rate at the live price", true, Held::ViewCopyStale, 140000, true, up},
        {"buy page: a loss in blue", false, Held::ViewCopyStale, 100000, true, down},
        {"buy page: a holding bought just now", false, Held::BoughtJustNow, 140000, true, up},
        {"sell page: a holding bought just now", true, Held::BoughtJustNow, 140000, true, up},
        {"buy page: another stock's holding chosen", false, Held::OtherStockChosen, 140000, false, std::nullopt},
        {"sell page: another stock's holding chosen", true, Held::OtherStockChosen, 140000, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        CJanData live;
        live.code = u"000660";
        live.qty = live.sellableQty = 2;
        live.avgPrice = 111625;
        live.quote.price = 111625;  // the engine link's quote of it was not refreshed either
        CJanData other = live;
        other.code = u"005930";
        if (c.held != Held::OtherStockChosen)
            s.program.balances[live.Key()] = live;
        s.program.balances[other.Key()] = other;
        if (c.held == Held::ViewCopyStale)
            s.program.quote.holding = live;
        else if (c.held == Held::OtherStockChosen)
            s.program.quote.holding = other;
        s.program.quote.price = c.bookPrice;
        s.Choose(u"000660");
        if (c.sellPage)
            s.entry->SelectTab(2);
        s.entry->OnBalanceChanged();
        QWidget& page = c.sellPage ? static_cast<QWidget&>(*s.entry->Sell()) : s.buy();
        const QImage img = page.grab().toImage();
        EXPECT_EQ(count(img, qtyCell, std::nullopt) > 20, c.shown) << "the quantity cell";
        if (c.rateColour) {
            EXPECT_GT(count(img, rateCell, c.rateColour), 10) << "the rate in the sign's colour";
        } else {
            EXPECT_EQ(count(img, rateCell, up) + count(img, rateCell, down), 0);
        }
    }

    // The trading lines on the sell page as on the buy page.
    Screen s;
    s.Choose(u"005930");
    s.entry->SelectTab(2);
    const QImage before = s.entry->Sell()->grab().toImage();
    GiveTradingRecords(s.program);
    s.entry->OnBalanceChanged();
    const QImage after = s.entry->Sell()->grab().toImage();
    SaveShot(after, "sell-panel-auto-rows.png");
    for (int y : {318, 346}) {
        EXPECT_EQ(count(before, QRect(73, y, 266, 19), std::nullopt), 0) << y;
        EXPECT_GT(count(after, QRect(73, y, 266, 19), std::nullopt), 30) << y;
    }
}

// A code of no stock typed into a panel clears it; typing the shown stock's own code then brings
// the panel back, and an order goes for it. Every order was refused with "화면의 종목코드와
// 종목명이 맞지 않습니다" until another stock was chosen and this one chosen back.
TEST(OrderEntry, TheShownStocksCodeTypedAfterAnUnknownOneRestoresThePanel)
{
    Screen s;
    s.program.settings.AddTagInt64("BUYCF", 0);
    // The pickers' lists; the first stock the panels offer is taken before the view passes choices on.
    s.entry->InitPanels();
    ovp::test::ServeFor(std::chrono::milliseconds(0));
    s.main->choose = [&](std::shared_ptr<const ov::Packet> master) { s.entry->SetStock(std::move(master), false); };
    s.Choose(u"000660");
    ov::picker::CStkWnd* code = s.buy().Picker(COrderBuy::kCode);
    auto type = [&](std::u16string_view digits) {
        code->Edit()->clear();
        code->Edit()->setFocus();
        for (const char16_t ch : digits) {
            const QString t(QChar{ch});
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent key(type, Qt::Key_0 + (ch - u'0'), Qt::NoModifier, t);
                QCoreApplication::sendEvent(code->Edit(), &key);
            }
        }
    };
    type(u"123456");
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !s.program.messages.empty(); }));
    ASSERT_EQ(s.buy().Stock(), nullptr);
    s.program.messages.clear();

    type(u"000660");
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return s.buy().Stock() == s.program.master.at(u"000660"); }))
        << "the panel stays cleared";
    EXPECT_EQ(U(s.buy().Picker(COrderBuy::kName)->GetText()), u"SK하이닉스");
    SaveShot(s.entry->grab().toImage(), "buy-panel-restored.png");
    s.buy().Field(COrderBuy::kQty)->setText(QStringLiteral("3"));
    s.buy().Field(COrderBuy::kPrice)->setText(QStringLiteral("30,000"));
    s.Press(COrderBuy::kOrder);
    ovp::test::ServeFor(std::chrono::milliseconds(50));
    EXPECT_EQ(s.program.messages, std::vector<std::u16string>{});
    ASSERT_EQ(s.program.engine.size(), 1u);
    EXPECT_EQ(s.program.engine[0].GetTag("SHCODE"), u"000660");
    EXPECT_EQ(s.program.engine[0].GetTag("QTY"), u"3");
}

// A loss in 보유정보 reads as a loss without its colour: "-10.00%" in blue on both pages, where a
// gain of the same size reads "10.00%" in red (it read "10.00%" in blue): the loss's text is wider
// by its sign.
TEST(OrderEntry, ALossOnTheOrderPagesCarriesItsMinusSign)
{
    const QRect rateCell(209, 230, 58, 19);
    // The width of the text in the rate's cell, short of its separator line: any pixel off the
    // cell's background, so that a red and a blue stroke count alike.
    auto textWidth = [&](const QImage& img) {
        const QColor bg = img.pixelColor(rateCell.topLeft());
        auto off = [&](const QColor& c) {
            return std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue());
        };
        int left = rateCell.right(), right = rateCell.left() - 1;
        for (int y = rateCell.top(); y <= rateCell.bottom(); ++y)
            for (int x = rateCell.left(); x <= rateCell.right(); ++x) {
                if (off(img.pixelColor(x, y)) > 40) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        return right - left + 1;
    };
    for (const bool sellPage : {false, true}) {
        SCOPED_TRACE(sellPage ? "sell page" : "buy page");
        std::map<std::int64_t, int> width;
        for (const std::int64_t price : {110000, 90000}) {  // +10.00 % and -10.00 %
            Screen s;
            CJanData held;
            held.code = u"000660";
            held.qty = held.sellableQty = 2;
            held.avgPrice = 100000;
            s.program.balances[held.Key()] = held;
            s.program.quote.holding = held;
            s.program.quote.price = price;
            s.Choose(u"000660");
            if (sellPage)
                s.entry->SelectTab(2);
            s.entry->OnBalanceChanged();
            QWidget& page = sellPage ? static_cast<QWidget&>(*s.entry->Sell()) : s.buy();
            const QImage shot = page.grab().toImage();
            width[price] = textWidth(shot);
            if (price < 100000)
                SaveShot(shot, sellPage ? "sell-page-loss.png" : "buy-page-loss.png");
        }
        EXPECT_GT(width[110000], 20) << "no rate drawn";
        EXPECT_GE(width[90000], width[110000] + 3) << "the loss's rate lacks its minus sign";
    }
}

// The shown page's information area follows its data within a second without anything asking
// for it: the automatic-buy counter after a fill (it stayed at "0/2주"), the holding's rate as
// the quote moves (it showed 0.97 % for over a minute).
TEST(OrderEntry, TheHoldInformationFollowsFillsAndQuotesWithinASecond)
{
    Screen s;
    GiveTradingRecords(s.program);  // 60 of 100 shares bought
    CJanData holding;
    holding.code = u"000660";
    holding.qty = holding.sellableQty = 10;
    holding.avgPrice = 30000;
    s.program.balances[holding.Key()] = holding;
    s.Choose(u"000660");
    struct Paints : QObject {
        QRect area;
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && static_cast<QPaintEvent*>(e)->region().intersects(area))
                ++count;
            return false;
        }
    } paints;
    paints.area = QRect(QPoint(5, 225), QPoint(s.buy().width() - 6, 370));
    s.buy().installEventFilter(&paints);
    const QRect autoRow(73, 318, 200, 19);
    ovp::test::ServeFor(std::chrono::milliseconds(200));
    const QImage before = s.buy().grab(autoRow).toImage();
    paints.count = 0;

    s.program.autoTrade->remainingQty = 30;  // a fill: 70 of 100
    s.program.quote.price = 30600;           // 2.00 %
    ovp::test::ServeFor(std::chrono::milliseconds(1100));
    EXPECT_GE(paints.count, 1) << "the information area was not drawn again";
    EXPECT_NE(s.buy().grab(autoRow).toImage(), before) << "the counter stays at the old fill";
    SaveShot(s.entry->grab().toImage(), "buy-panel-follows.png");
    s.buy().removeEventFilter(&paints);
}

}  // namespace
}  // namespace ovui
