// The buy confirmation: the strategy's prices from percentages (tick rounding, an exact half
// down), the fall-backs, the checks and write-back of "매수" (a held stock keeps its strategy),
// the typed-value rules, and the popup run for real: Enter confirms, "취소" and ESC leave the
// order as it was; the lines said to follow the fill price; grabs of a cash, a credit and a held
// order.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTimer>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/ui/COVComboBox.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "ui/trading/BuyConfirmRules.h"
#include "ui/trading/CPopBuyConfirm.h"
#include "ui/trading/SpinArrows.h"
#include "ui/trading/tests/trading_test_helpers.h"

namespace ovui {
namespace {

using ovui::trading_test::SaveShot;
using ovui::trading_test::U;

// The order as the buy panel hands it to the confirmation.
ov::Packet Order(const char16_t* target = u"3.00", const char16_t* extra = u"")
{
    // The baseline the tests count from: 10 shares at 10000, target 3.00 and stop -3.00 percent,
    // 50 percent sold at the first target, 10 splits. The target is spliced in as raw text, so it
    // must not hold markup, and the extra tags go in just before the closing PKT tag.
    std::u16string t =
        u"<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><PRC>10000</PRC><QTY>10</QTY>"
        u"<HOCODE>00</HOCODE><HOCODE_NM>지정가</HOCODE_NM><SINCODE>000</SINCODE><SINCODE_S>00</SINCODE_S>"
        u"<TARGET>";
    t += target;
    t += u"</TARGET><CUT>-3.00</CUT><HOLDTP>1</HOLDTP><YMD>20261215</YMD><TARGETBJ>50</TARGETBJ><SCNT>10</SCNT>"
         u"<SSEC>10</SSEC><ISJAN>0</ISJAN><TIT>매수주문확인</TIT><WW>510</WW><HH>510</HH><HNAME>삼성전자</HNAME>"
         u"<MARKET>1</MARKET><ETFGUBUN>0</ETFGUBUN><CPRC>10000</CPRC><HOPRC>10050</HOPRC>";
    t += extra;
    t += u"</PKT>";
    return ov::Packet(std::u16string_view(t));
}

TEST(BuyConfirm, TargetAndStopFromPercentages)
{
    const ov::Packet settings(ov::kind::kPlain);
    struct Case {
        const char16_t* target;
        const char16_t* price;
        const char16_t* pct;
    };
    // The percentage is worked out again from the rounded price, so it can differ from the one
    // passed in: 3.47 percent of 10000 gives 10347, which rounds to 10350, and 350 over 10000 is
    // 3.50. At 0.04 the 10004 falls back to the order price and the percentage becomes 0.00.
    const Case cases[] = {
        {u"3.47", u"10,350", u"3.50"},  // 10,347: 7 past the tick of 10, nearer up
        {u"3.45", u"10,340", u"3.40"},  // exactly half a tick: down
        {u"3.00", u"10,300", u"3.00"},
        {u"0.04", u"10,000", u"0.00"},
    };
    for (const Case& c : cases) {
        const ConfirmValues v = FillValues(Order(c.target), settings);
        EXPECT_EQ(v.targetPrice, c.price) << ovp::Utf16ToUtf8(c.target);
        EXPECT_EQ(v.targetPct, c.pct) << ovp::Utf16ToUtf8(c.target);
    }
    // The hold list counts rows from 0 while HOLDTP counts from 1, so HOLDTP 1 is row 0. The first
    // quantity is 50 percent of 10 shares, 5, and 10 shares over 10 splits give 1 a split.
    const ConfirmValues v = FillValues(Order(), settings);
    EXPECT_EQ(v.stopPrice, u"9,700");
    EXPECT_EQ(v.stopPct, u"-3.00");
    EXPECT_EQ(v.holdRow, 0);
    EXPECT_EQ(v.firstQty, u"5");
    EXPECT_EQ(v.perSplit, u"1");
    EXPECT_FALSE(v.held);

    // A market order's percentages are of the best offer; an ETF steps by 5.
    ov::Packet market = Order();
    // A PRC of 0 moves the base to HOPRC: 3 percent either side of 5000 is 5150 and 4850. CPRC is
    // still 10000 here, so taking the base from it would show at once.
    market.SetTagInt64("PRC", 0);
    market.SetTagInt64("HOPRC", 5000);
    market.SetTagInt64("ETFGUBUN", 1);
    const ConfirmValues m = FillValues(market, settings);
    EXPECT_EQ(m.targetPrice, u"5,150");
    EXPECT_EQ(m.stopPrice, u"4,850");

    // Tags the order lacks fall back to the settings, then to the popup's own values.
    ov::Packet bare(u"<PKT><GBN>1006</GBN><PRC>10000</PRC><QTY>7</QTY><MARKET>1</MARKET></PKT>");
    // With neither order nor settings supplying the tags, the values come from the popup itself:
    // hold row 2, a 50 percent share, 10 splits, 30 seconds.
    const ConfirmValues none = FillValues(bare, ov::Packet(ov::kind::kPlain));
    EXPECT_EQ(none.holdRow, 2);
    EXPECT_EQ(none.targetShare, u"50");
    EXPECT_EQ(none.splitCount, u"10");
    EXPECT_EQ(none.splitSeconds, u"30");
    ov::Packet s(ov::kind::kPlain);
    // The order still lacks both tags, so the settings now win over the built-in values: 45
    // replaces 30, and 5 percent over 10000 gives 10,500.
    s.AddTag("SSEC", u"45");
    s.AddTag("TARGET", u"5");
    const ConfirmValues fromSettings = FillValues(bare, s);
    EXPECT_EQ(fromSettings.splitSeconds, u"45");
    EXPECT_EQ(fromSettings.targetPrice, u"10,500");
    // The hold field depends on the chosen row: row 2 offers a percentage, row 0 takes no value
    // and is disabled, and row 3 below shows a price. That price, 10,050, matches the order's
    // HOPRC and not its PRC of 10000.
    EXPECT_EQ(HoldFieldFor(bare, ov::Packet(ov::kind::kPlain), 2).text, u"-3.00");
    EXPECT_FALSE(HoldFieldFor(bare, ov::Packet(ov::kind::kPlain), 0).enabled);
    ov::Packet fixed = Order();
    EXPECT_EQ(HoldFieldFor(fixed, ov::Packet(ov::kind::kPlain), 3).text, u"10,050");
}

TEST(BuyConfirm, AcceptChecksAndWritesBack)
{
    struct Case {
        const char* name;
        ConfirmInputs in;
        bool isjan;
        bool accepted;
        const char16_t* message;
        ConfirmCheck::Focus focus;
    };
    // Builds what the popup's fields would hold, as text. The hold value is a positive 2 on
    // purpose, so that the write-back below can show its sign being turned.
    auto inputs = [](const char16_t* target, const char16_t* stop, int holdRow = 0, const char16_t* first = u"5") {
        ConfirmInputs in;
        in.targetPct = target;
        in.stopPct = stop;
        in.holdRow = holdRow;
        in.holdValue = u"2";
        in.targetShare = u"50";
        in.splitCount = u"10";
        in.splitSeconds = u"10";
        in.firstQty = first;
        return in;
    };
    // Refusals and acceptances are paired around the limits: 0.05 is refused and 0.1 passes, and
    // the stop mirrors this at -0.05 and -0.1. The held-stock row carries a zero target, a
    // positive stop and no first quantity, which would be refused for a new order, so its
    // acceptance shows that the checks are skipped.
    const Case cases[] = {
        {"target 0.05", inputs(u"0.05", u"-3"), false, false, u"목표선은 0% 초과이어야 합니다.",
         ConfirmCheck::Focus::TargetPct},
        {"target typed as text: refused as no number", inputs(u"abc<", u"-3"), false, false,
         u"목표가: 숫자로만 입력하세요.", ConfirmCheck::Focus::TargetPct},
        {"a target past ten times the price", inputs(u"99,999,999,999", u"-3"), false, false,
         u"목표가: -1000.00% ~ 1000.00% 사이로 입력하세요.", ConfirmCheck::Focus::TargetPct},
        {"split count 1a",
         [&] {
             ConfirmInputs in = inputs(u"3", u"-3");
             in.splitCount = u"1a";
             return in;
         }(),
         false, false, u"분할매도 횟수: 0 ~ 999 사이의 숫자로 입력하세요.", ConfirmCheck::Focus::None},
        {"target 0.1", inputs(u"0.1", u"-3"), false, true, nullptr, ConfirmCheck::Focus::None},
        {"stop -0.05", inputs(u"3", u"-0.05"), false, false, u"손절선은 0% 미만이어야 합니다.",
         ConfirmCheck::Focus::StopPct},
        {"stop 0", inputs(u"3", u"0"), false, false, u"손절선은 0% 미만이어야 합니다.", ConfirmCheck::Focus::StopPct},
        {"stop -0.1", inputs(u"3", u"-0.1"), false, true, nullptr, ConfirmCheck::Focus::None},
        {"full sell with no first-target share", inputs(u"3", u"-3", 4, u"0"), false, false,
         u"완매도 환경설정에서는 1차 목표 수량이 1주라도 설정되어야 합니다.", ConfirmCheck::Focus::None},
        {"a held stock: accepted at once", inputs(u"0", u"5", 4, u"0"), true, true, nullptr, ConfirmCheck::Focus::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ov::Packet order = Order();
        if (c.isjan)
            order.SetTagInt64("ISJAN", 1);
        // Copied before the call, because AcceptConfirm writes into the order it is given.
        const ov::Packet before = order;
        const ConfirmCheck r = AcceptConfirm(order, c.in);
        EXPECT_EQ(r.accepted, c.accepted);
        // A null message in the table stands for no message. It must be turned into an empty
        // string first, since a std::u16string cannot be built from a null pointer.
        EXPECT_EQ(r.message, c.message ? std::u16string(c.message) : std::u16string());
        EXPECT_EQ(r.focus, c.focus);
        if (c.isjan) {
            EXPECT_EQ(order, before);  // the existing strategy stays
        }
        // Nothing typed reaches the packet as raw text.
        EXPECT_EQ(order.GetTag("NOTATAG", u"none"), u"none");
        // The "abc<" case matters here: a bare "<" copied into tagged text could be read as the
        // start of a tag.
        EXPECT_EQ(order.GetText().find(u"abc"), std::u16string::npos);
    }
    // The write-back: numbers in the packet's form, a positive type-3 hold value negated.
    ov::Packet order = Order();
    // Row 2 is written as HOLDTP 3, one more than the row, and the typed 2 comes back as -2.00.
    // Percentages are padded to two decimals, so 4.5 becomes 4.50.
    ConfirmInputs in = inputs(u"4.5", u"-2", 2);
    in.splitSeconds = u"15";
    ASSERT_TRUE(AcceptConfirm(order, in).accepted);
    EXPECT_EQ(order.GetTag("TARGET"), u"4.50");
    EXPECT_EQ(order.GetTag("CUT"), u"-2.00");
    EXPECT_EQ(order.GetTagInt64("HOLDTP", 0), 3);
    EXPECT_EQ(order.GetTag("HOLDV"), u"-2.00");
    EXPECT_EQ(order.GetTagInt64("SSEC", 0), 15);
    in = inputs(u"4.5", u"-2", 7);
    // Row 7 takes a price, not a percentage: it goes to HOLDV_PRC rather than HOLDV, and the
    // thousands comma is dropped on the way. The order is the one already written above, so a
    // second accept must work too.
    in.holdValue = u"9,800";
    ASSERT_TRUE(AcceptConfirm(order, in).accepted);
    EXPECT_EQ(order.GetTagInt64("HOLDV_PRC", 0), 9800);
}

class Main : public ovp::WidgetWindow {};

// sendEvent delivers at once, so the event can live on the stack and the widget has already
// reacted when this returns. The event carries no text, so a caller that wants a typed value must
// set it on the field first.
void Key(QWidget* w, QEvent::Type type, int key)
{
    QKeyEvent e(type, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST(BuyConfirm, RunEnterConfirmsCancelAndEscSendNothing)
{
    ovp::test::Offscreen<Main> main;
    main->resize(800, 700);
    enum class Act { Enter, CancelButton, Esc, RefusedThenFixed };
    struct Case {
        Act act;
        const char16_t* extra;
        int result;
        const char* shot;
    };
    // DoModalPacket returns 1 for a confirmed order and 2 for a cancelled one, whether by button
    // or ESC.
    const Case cases[] = {
        {Act::Enter, u"", 1, "buy-confirm.png"},
        {Act::CancelButton, u"", 2, nullptr},
        {Act::Esc, u"", 2, nullptr},
        {Act::RefusedThenFixed, u"", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.act));
        ov::Packet settings(ov::kind::kPlain);
        ov::Packet order = Order();
        const ov::Packet before = order;
        std::vector<std::u16string> messages;
        // The callback holds a reference to messages, which is declared before the popup and so
        // outlives it.
        CPopBuyConfirm popup(settings, [&](const std::u16string& m) { messages.push_back(m); });
        QImage shot;
        // DoModalPacket blocks, so the steps are queued first and run inside its event loop once
        // the popup is up. The lambda captures locals by reference, which stay alive until that
        // call returns.
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(U(popup.Edit(108)->text()), u"10,300");
            // Typing a percentage puts its tick price beside it.
            popup.Edit(109)->setText(QStringLiteral("3.47"));
            // setText alone sends no key event; the key release is what makes the popup recompute
            // the price.
            Key(popup.Edit(109), QEvent::KeyRelease, Qt::Key_7);
            EXPECT_EQ(U(popup.Edit(108)->text()), u"10,350");
            // The typed percentage stays as typed, although 10,350 would be 3.50 percent. The same
            // 3.47 is expected in TARGET after confirming.
            EXPECT_EQ(U(popup.Edit(109)->text()), u"3.47");
            // The share spin stops at 100 and recomputes the first-target quantity.
            for (int i = 0; i < 12; ++i)
                popup.Spin(139)->Click(1);
            // The share starts at 50, and twelve clicks are enough to reach the cap. At 100
            // percent the first-target quantity is all 10 shares.
            EXPECT_EQ(U(popup.Edit(114)->text()), u"100");
            EXPECT_EQ(U(popup.Edit(115)->text()), u"10");
            // Grabbed before the act, since the act closes the popup.
            shot = popup.grab().toImage();
            switch (c.act) {
            case Act::Enter:
                popup.Edit(113)->setFocus();
                Key(popup.Edit(113), QEvent::KeyPress, Qt::Key_Return);
                break;
            case Act::CancelButton:
                ovp::SendMessage(popup.handle(), ov::WM_COMMAND, CPopBuyConfirm::kCancelId, 0);
                break;
            case Act::Esc:
                Key(&popup, QEvent::KeyPress, Qt::Key_Escape);
                break;
            case Act::RefusedThenFixed:
                // A stop of 0 is refused with one message and the popup stays open; -1 then passes
                // in the same run, so a refusal must leave the popup usable.
                popup.Edit(113)->setText(QStringLiteral("0"));
                ovp::SendMessage(popup.handle(), ov::WM_COMMAND, CPopBuyConfirm::kBuyId, 0);
                EXPECT_TRUE(popup.isVisible());
                popup.Edit(113)->setText(QStringLiteral("-1"));
                ovp::SendMessage(popup.handle(), ov::WM_COMMAND, CPopBuyConfirm::kBuyId, 0);
                break;
            }
        });
        // Ends the modal loop if the act fails to close the popup, so a failure cannot hang the
        // run. With the popup as context object, the timer dies with it and cannot fire into a
        // later case.
        QTimer::singleShot(3000, &popup, [&] { popup.EndCancel(); });
        EXPECT_EQ(popup.DoModalPacket(order, main.get(), false), c.result);
        // The fields were edited before every act, so an unchanged order after a cancel shows that
        // edits stay in the popup until it is confirmed.
        if (c.result == 2) {
            EXPECT_EQ(order, before);
        } else {
            EXPECT_EQ(order.GetTag("TARGET"), u"3.47");
            EXPECT_EQ(order.GetTagInt64("TARGETBJ", 0), 100);
        }
        EXPECT_EQ(messages.size(), c.act == Act::RefusedThenFixed ? 1u : 0u);
        if (c.shot)
            SaveShot(shot, c.shot);
    }
}

TEST(BuyConfirm, FewerSharesThanSplitsSayTheySellOneShareASplit)
{
    // A split sells at least one share: 3 shares in 10 splits are 3 sells of 1, never "약 0 주",
    // and the row says so; as many shares as splits or more need no word.
    struct Case {
        std::int64_t qty, splits;
        const char16_t* perSplit;
        const char16_t* note;
    };
    // Quantities divide downwards, 25 over 10 giving 2, with a floor of one share. Zero splits
    // gives the whole quantity, 3, and no note.
    for (const Case c : {Case{1, 10, u"1", u"1주씩 1회 매도"}, Case{3, 10, u"1", u"1주씩 3회 매도"},
                         Case{10, 10, u"1", u""}, Case{25, 10, u"2", u""}, Case{3, 0, u"3", u""}}) {
        // Packs both numbers into one label for a failure: 3 shares in 10 splits reads 310.
        SCOPED_TRACE(c.qty * 100 + c.splits);
        EXPECT_EQ(QtyPerSplit(c.qty, c.splits), c.perSplit);
        EXPECT_EQ(SplitSellNote(c.qty, c.splits), c.note);
        ov::Packet order = Order();
        order.SetTagInt64("QTY", c.qty);
        order.SetTagInt64("SCNT", c.splits);
        EXPECT_EQ(FillValues(order, ov::Packet(ov::kind::kPlain)).perSplit, c.perSplit) << "as the spin shows it";
    }
    // On screen: grey words at the right of the row below (주문금액), gone when the split count comes
    // down to 3.
    ovp::test::Offscreen<Main> main;
    ov::Packet settings(ov::kind::kPlain);
    ov::Packet order = Order();
    order.SetTagInt64("QTY", 3);
    CPopBuyConfirm popup(settings, [](const std::u16string&) {});
    // Counts pure grey pixels of middle brightness, which leaves out black text and a white
    // ground, in a box placed relative to field 118. The field's geometry is used directly as
    // pixel positions, so the grab must be unscaled and the popup still alive.
    const auto greyInk = [&](const QImage& shot) {
        const QRect g = popup.Edit(118)->geometry();
        int ink = 0;
        for (int y = g.top() + 32; y <= g.bottom() + 28; ++y)
            for (int x = g.left() - 150; x <= g.right() + 20; ++x) {
                const QColor px = shot.pixelColor(x, y);
                ink += px.red() == px.green() && px.green() == px.blue() && px.red() >= 100 && px.red() <= 180;
            }
        return ink;
    };
    // Starting at 0 makes the check on before fail if the timer body never runs.
    int before = 0, after = 0;
    QImage shot;
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(popup.Edit(118)->text(), QStringLiteral("1"));
        shot = popup.grab().toImage();
        before = greyInk(shot);
        // Three shares in three splits is one share each with none left over, so the note has to
        // vanish.
        popup.Edit(116)->setText(QStringLiteral("3"));  // typed: its key-up recomputes the row
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
        QCoreApplication::sendEvent(popup.Edit(116), &up);
        after = greyInk(popup.grab().toImage());
        popup.EndCancel();
    });
    popup.DoModalPacket(order, main.get(), false);
    // The first check needs a clear amount of ink, not a stray pixel; the second allows none, so
    // nothing else in the box may be drawn in that grey.
    EXPECT_GT(before, 20);
    EXPECT_EQ(after, 0);
    SaveShot(shot, "buy-confirm-few-shares.png");
}

TEST(BuyConfirm, CreditMarketAndHeldOrdersLook)
{
    ovp::test::Offscreen<Main> main;
    main->resize(800, 700);
    struct Case {
        const char* name;
        void (*set)(ov::Packet&);
        const char* shot;
        bool strategyShown;
        QColor buyFace;
    };
    // The SINCODE 003 order expects a blue buy button, while the held one, which keeps the
    // baseline SINCODE 000, expects red.
    const Case cases[] = {
        {"credit market order",
         [](ov::Packet& o) {
             o.SetTag("SINCODE", u"003");
             o.SetTag("HOCODE", u"03");
             o.SetTagInt64("PRC", 0);
         },
         "buy-confirm-credit-market.png", true, QColor(30, 40, 235)},
        {"held stock", [](ov::Packet& o) { o.SetTagInt64("ISJAN", 1); }, "buy-confirm-held.png", false,
         QColor(241, 21, 84)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ov::Packet settings(ov::kind::kPlain);
        ov::Packet order = Order();
        c.set(order);
        CPopBuyConfirm popup(settings, [](const std::u16string&) {});
        QImage shot;
        bool shown = true;
        int saidFillPrice = 0;
        QTimer::singleShot(0, [&] {
            // isVisible is true only while the parents are shown too, so it has to be asked while
            // the popup runs. One control each is sampled from the target, the hold list and the
            // spins, and a single hidden one makes the result false.
            shown = popup.Edit(108)->isVisible() && popup.HoldList()->isVisible() && popup.Spin(137)->isVisible();
            EXPECT_EQ(popup.BuyButton()->backColor, c.buyFace);
            shot = popup.grab().toImage();
            // Right of the target's and the stop's "%": grey words saying the lines follow the
            // price the order fills at (a market order's above all), not the prices shown.
            for (int id : {109, 113}) {
                // The strip starts 24 pixels past the field to step over the "%" sign, so only the
                // words after it are counted.
                const QRect g = popup.Edit(id)->geometry();
                int ink = 0;
                for (int y = g.top(); y <= g.bottom(); ++y)
                    for (int x = g.right() + 24; x < g.right() + 120; ++x) {
                        const QColor px = shot.pixelColor(x, y);
                        ink += px.red() == px.green() && px.green() == px.blue() && px.red() >= 100 && px.red() <= 180;
                    }
                // Adds one for each field with enough grey beside it, so 2 means that both the
                // target and the stop carry the words.
                saidFillPrice += ink > 20;
            }
            // Sent after the grab because it closes the popup. Both orders confirm without edits:
            // the baseline 3.00 and -3.00 pass the checks, and the held one is accepted at once.
            ovp::SendMessage(popup.handle(), ov::WM_COMMAND, CPopBuyConfirm::kBuyId, 0);
        });
        QTimer::singleShot(3000, &popup, [&] { popup.EndCancel(); });
        EXPECT_EQ(popup.DoModalPacket(order, main.get(), false), 1);
        EXPECT_EQ(shown, c.strategyShown);
        // A held order hides the strategy fields, so the words beside them are not required there.
        if (c.strategyShown) {
            EXPECT_EQ(saidFillPrice, 2);
        }
        SaveShot(shot, c.shot);
    }
}

}  // namespace
}  // namespace ovui
