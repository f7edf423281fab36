// The training strategy popup's fields without the window: loading from the strategy packet, the
// first-buy amount, and OK's checks, which write the packet only when every value passes.
#include <gtest/gtest.h>

#include <QString>

#include <functional>

#include "ui/training/TrainingStrategyForm.h"

namespace ovui::training {
namespace {

// Only TARGET1 to TARGET4 are present, matching LIMIT 4. A case that raises the limit has to fill
// the further targets itself, as the one with seven buys does, or they would be checked without a
// value.
const char16_t kStrategy[] = u"<PKT><LIMIT>4</LIMIT><MULTI>4</MULTI><TARGET1>5</TARGET1><TARGET2>2.5</TARGET2>"
                             u"<TARGET3>2.5</TARGET3><TARGET4>2.5</TARGET4><SCNT>10</SCNT><SSEC>30</SSEC><CUT>0</CUT>"
                             u"<SEED>100000000</SEED><RECURSIVE>0</RECURSIVE></PKT>";

std::string S(const std::u16string& s)
{
    return QString::fromStdU16String(s).toStdString();
}

TEST(TrainingStrategyForm, LoadsThePacketAndComputesTheFirstBuy)
{
    TrainingStrategyForm f = TrainingStrategyForm::Load(ov::Packet(kStrategy));
    EXPECT_EQ(f.limit, 4);
    EXPECT_EQ(f.multi, 4);
    EXPECT_EQ(f.targets[0], u"5");
    EXPECT_EQ(f.seed, u"100,000,000");
    EXPECT_EQ(f.sliceSeconds, u"30");
    EXPECT_FALSE(f.recursive);
    // The deposit is divided by (multi + 1) to the power (limit - 1): 100,000,000 / 5^3 = 800,000.
    // Buys of 1, 4, 20 and 100 parts add up to those 125 parts.
    EXPECT_EQ(f.FirstBuyAmount(), 800'000);
    // TargetShown counts from 1 while targets counts from 0, so target 4 is targets[3].
    EXPECT_TRUE(f.TargetShown(4));
    EXPECT_FALSE(f.TargetShown(5));
    f.limit = 3;
    EXPECT_FALSE(f.TargetShown(4));
    // 11^19 passes 64 bits: no amount rather than a wrapped one.
    f.limit = 20;
    f.multi = 10;
    EXPECT_EQ(f.FirstBuyAmount(), 0);
}

TEST(TrainingStrategyForm, OkChecksEveryValueInOrder)
{
    // An accepted case names a tag and its expected text; a refused one leaves both null. The
    // values sit on both sides of the limits: 0.499 passes and 0.498 does not, although both round
    // to 0.50, so the check is finer than the two decimals written. A stop loses its sign, and an
    // empty one becomes 0.00.
    struct Case {
        const char* what;
        std::function<void(TrainingStrategyForm&)> edit;
        const char16_t* refusal;  // null: accepted
        const char* tag;
        const char16_t* written;
    } cases[] = {
        {"target 0.499 is 0.50", [](auto& f) { f.targets[1] = u"0.499"; }, nullptr, "TARGET2", u"0.50"},
        {"target 0.498", [](auto& f) { f.targets[1] = u"0.498"; }, u"목표가는 0.5 보다는 커야 합니다.", nullptr,
         nullptr},
        {"hidden target not checked", [](auto& f) { f.limit = 3, f.targets[3] = u"0"; }, nullptr, "TARGET4", u"0.00"},
        {"interval 999", [](auto& f) { f.sliceSeconds = u"999"; }, nullptr, "SSEC", u"999"},
        {"interval 1000", [](auto& f) { f.sliceSeconds = u"1000"; }, u"분할매도시간은 1 ~ 999초 까지만 가능 합니다.",
         nullptr, nullptr},
        {"new targets and buys, then a refused interval",
         [](auto& f) { f.targets[0] = u"7", f.targets[4] = u"3", f.limit = 5, f.multi = 3, f.sliceSeconds = u"1000"; },
         u"분할매도시간은 1 ~ 999초 까지만 가능 합니다.", nullptr, nullptr},
        {"interval 0", [](auto& f) { f.sliceSeconds = u"0"; }, u"분할매도시간은 1 ~ 999초 까지만 가능 합니다.", nullptr,
         nullptr},
        {"count 999", [](auto& f) { f.sliceCount = u"999"; }, nullptr, "SCNT", u"999"},
        {"count 1000", [](auto& f) { f.sliceCount = u"1000"; }, u"분할매도횟수는 1 ~ 999회 까지만 가능 합니다.",
         nullptr, nullptr},
        {"count 0", [](auto& f) { f.sliceCount = u"x"; }, u"분할매도횟수는 1 ~ 999회 까지만 가능 합니다.", nullptr,
         nullptr},
        {"stop -3", [](auto& f) { f.cut = u"-3"; }, nullptr, "CUT", u"3.00"},
        {"stop 0", [](auto& f) { f.cut = u"0"; }, nullptr, "CUT", u"0.00"},
        {"stop empty", [](auto& f) { f.cut = u""; }, nullptr, "CUT", u"0.00"},
        {"deposit 1,000,000", [](auto& f) { f.seed = u"1,000,000"; }, nullptr, "SEED", u"1,000,000"},
        {"deposit 10,000,000,000", [](auto& f) { f.seed = u"10,000,000,000"; }, nullptr, "SEED", u"10,000,000,000"},
        {"deposit 999,999", [](auto& f) { f.seed = u"999,999"; },
         u"예수금은  1000000(백만) 보다 크거나 같고 10000000000(백억) 보다 작거나 같은 숫자만 가능 합니다.", nullptr,
         nullptr},
        {"repeat", [](auto& f) { f.recursive = true; }, nullptr, "RECURSIVE", u"1"},
        {"buys and multiple",
         [](auto& f) { f.targets[4] = f.targets[5] = f.targets[6] = u"3", f.limit = 7, f.multi = 2; }, nullptr, "LIMIT",
         u"7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh packet and form for each case keep one edit from reaching the next, and the copy
        // below lets a refusal be checked against the whole packet.
        ov::Packet live(kStrategy);
        const ov::Packet before = live;
        TrainingStrategyForm f = TrainingStrategyForm::Load(live);
        c.edit(f);
        const auto refusal = f.Accept(live);
        if (c.refusal) {
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->message, c.refusal) << S(refusal->message);
            // The title depends on the message: the target refusal, the only one here that starts
            // with this syllable, has its own title and the others share the second.
            EXPECT_EQ(refusal->title, c.refusal[0] == u'목' ? u"OV TRAINING" : u"오르반트레이더V2");
            // Nothing written, not even the values checked before the refused one.
            EXPECT_EQ(live, before);
        } else {
            // The streamed text is evaluated only when the assertion fails, so refusal is not read
            // while it is empty.
            ASSERT_FALSE(refusal) << S(refusal->message);
            EXPECT_EQ(live.GetTag(c.tag), c.written) << S(live.GetTag(c.tag));
            // No accepted case edits TARGET1, yet its "5" comes back as "5.00": OK rewrites
            // untouched values in their final format. TARGET20 was absent and lies beyond the
            // limit, and it is written as well.
            EXPECT_EQ(live.GetTag("TARGET1"), u"5.00");
            EXPECT_EQ(live.GetTag("TARGET20"), u"0.00");
        }
    }
}

}  // namespace
}  // namespace ovui::training
