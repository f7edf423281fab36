// The price picker's rows (steps across tick boundaries, ETF steps, rounding of the lower limit,
// selection and scroll, refused limits) and its double click; the quantity picker's presets and
// myju.pkt (defaults, damaged files, old CP949 files, save and reload), its click, its edit-mode
// normalisation; grabs of both.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "common/ui/CBitButton.h"
#include "common/ui/COVEdit.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "ui/trading/CPopJU.h"
#include "ui/trading/CPopPrc.h"
#include "ui/trading/PriceLadder.h"
#include "ui/trading/QuantityPresets.h"
#include "ui/trading/tests/trading_test_helpers.h"

namespace ovui {
namespace {

using ovui::trading_test::SaveShot;
using ovui::trading_test::U;

// Builds the packet that BuildPriceLadder and the price picker both read. TIT carries the picker's
// title, and the title decides how the list scrolls. KPRC is the base of the rate column and of
// the row colours. WW and HH are the size the popup takes, which the double-click test checks on
// its grab as 210 by 310.
ov::Packet Request(const std::u16string& title, int base, int upper, int lower, int current, int market, int etf)
{
    ov::Packet p(ov::kind::kPlain);
    p.AddTag("TIT", title);
    p.AddTagInt64("KPRC", base);
    p.AddTagInt64("UPLMTPRICE", upper);
    p.AddTagInt64("DNLMTPRICE", lower);
    p.AddTagInt64("현재가", current);
    p.AddTagInt64("MARKET", market);
    p.AddTagInt64("ETFGUBUN", etf);
    p.AddTagInt64("WW", 210);
    p.AddTagInt64("HH", 310);
    return p;
}

// Row colours compared with the base price: red above it, blue below it, grey when equal. The rate
// text has no minus sign, so below the base the colour alone tells a fall from a rise.
const QColor kRed(231, 17, 14), kBlue(30, 40, 235), kGrey(50, 50, 50);

// Rows run from the upper limit downwards, so index 0 is the highest price. The upper limit is
// listed and the rounded lower limit is not. With a base of 20,000 the 120 rows from 26,000 to
// 20,050 come first, which puts 20,000 at index 120.
TEST(PriceLadder, RowsSelectionAndScroll)
{
    struct Case {
        const char* name;
        ov::Packet request;
        std::size_t rows;
        int top, bottom;  // prices of the first and last rows
        // Both are row indexes, with -1 for none. The scroll target is the selected row plus 8 for
        // the buy and alarm titles (120 gives 128) and minus 6 for the sell title (120 gives 114).
        // A target beyond the last row becomes -1: with 719 selected, 727 does not exist among 720
        // rows.
        int selected, scrollTo;
    };
    // 14,000-20,000 by 10 gives 600 rows (14,000 itself not listed), 20,000-26,000 by 50 another 120.
    const Case cases[] = {
        {"buy picker", Request(u"매수가선택", 20000, 26000, 14000, 20000, 1, 0), 720, 26000, 14010, 120, 128},
        {"alarm picker scrolls as the buy one", Request(u"알람가선택", 20000, 26000, 14000, 20000, 1, 0), 720, 26000,
         14010, 120, 128},
        {"sell picker scrolls upward", Request(u"매도가선택", 20000, 26000, 14000, 20000, 1, 0), 720, 26000, 14010, 120,
         114},
        {"half a tick off rounds down", Request(u"매수가선택", 20000, 26000, 14005, 20000, 1, 0), 720, 26000, 14010,
         120, 128},
        {"off the grid nearer up rounds up", Request(u"매수가선택", 20000, 26000, 14007, 20000, 1, 0), 719, 26000,
         14020, 120, 128},
        {"an ETF steps by 5", Request(u"매수가선택", 10000, 11000, 9000, 10000, 1, 1), 400, 11000, 9005, 200, 208},
        {"no row at the current price", Request(u"매수가선택", 20000, 26000, 14000, 20001, 1, 0), 720, 26000, 14010, -1,
         -1},
        {"scroll target past the end scrolls nothing", Request(u"매수가선택", 20000, 26000, 14000, 14010, 1, 0), 720,
         26000, 14010, 719, -1},
        {"upper limit 0: empty", Request(u"매수가선택", 20000, 0, 14000, 20000, 1, 0), 0, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PriceLadder l = BuildPriceLadder(c.request);
        // An upper limit of 0 gives an empty list without the refused flag, so callers can tell
        // "no limits yet" from limits that were turned down.
        EXPECT_FALSE(l.refused);
        // Must be an ASSERT: with a wrong row count the test stops here, before front() and back()
        // are called on a list that may be empty.
        ASSERT_EQ(l.rows.size(), c.rows);
        if (c.rows) {
            EXPECT_EQ(l.rows.front().price, c.top);
            EXPECT_EQ(l.rows.back().price, c.bottom);
        }
        EXPECT_EQ(l.selected, c.selected);
        EXPECT_EQ(l.scrollTo, c.scrollTo);
        // Strictly falling prices mean that no price is listed twice, in particular 20,000, where
        // the step of 50 meets the step of 10.
        for (std::size_t i = 1; i < l.rows.size(); ++i)
            ASSERT_GT(l.rows[i - 1].price, l.rows[i].price);
    }
}

TEST(PriceLadder, TextsColoursAndTheStepAcrossATickBoundary)
{
    const PriceLadder l = BuildPriceLadder(Request(u"매수가선택", 20000, 26000, 14000, 20000, 1, 0));
    struct Row {
        int index;
        int price;
        const char16_t* priceText;
        const char16_t* rate;
        QColor colour;
    };
    // The rate is the distance from the base in percent, without its sign: 19,990 against 20,000
    // is 10 / 20,000 = 0.05, and 14,010 is 5,990 / 20,000 = 29.95. Rows 119 to 121 straddle the
    // tick boundary, with 50 above 20,000 and 10 below it.
    const Row rows[] = {
        {0, 26000, u"26,000", u"30.00％", kRed},    {119, 20050, u"20,050", u"0.25％", kRed},
        {120, 20000, u"20,000", u"0.00％", kGrey},  {121, 19990, u"19,990", u"0.05％", kBlue},
        {719, 14010, u"14,010", u"29.95％", kBlue},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        const PriceRow& row = l.rows[static_cast<std::size_t>(r.index)];
        EXPECT_EQ(row.price, r.price);
        EXPECT_EQ(row.priceText, r.priceText);
        EXPECT_EQ(row.rateText, r.rate);
        EXPECT_EQ(row.textColor, r.colour);
    }
    // A base price of 0 leaves the rate column empty instead of dividing by it.
    const PriceLadder noBase = BuildPriceLadder(Request(u"매수가선택", 0, 26000, 14000, 20000, 1, 0));
    ASSERT_EQ(noBase.rows.size(), 720u);
    for (const PriceRow& row : noBase.rows)
        ASSERT_TRUE(row.rateText.empty());
}

TEST(PriceLadder, DamagedLimitsListNothing)
{
    struct Case {
        const char* name;
        int upper, lower, market, etf;
        bool refused;
        std::size_t rows;
    };
    // A lower limit of 0 or less is refused, and so is a span that would need far too many rows.
    // The ETF case keeps that cap from being set too low: 70,000 to 130,000 by 5 is 12,000 rows
    // and must still be listed.
    const Case cases[] = {
        {"lower limit 0", 13000, 0, 1, 0, true, 0},
        {"negative lower limit", 13000, -500, 1, 0, true, 0},
        {"millions of rows", 2000000000, 1, 1, 0, true, 0},
        {"an ETF priced 100,000 still lists", 130000, 70000, 3, 1, false, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PriceLadder l =
            BuildPriceLadder(Request(u"매수가선택", 100000, c.upper, c.lower, 100000, c.market, c.etf));
        EXPECT_EQ(l.refused, c.refused);
        EXPECT_EQ(l.rows.size(), c.rows);
    }
}

class PickerMain : public ovp::WidgetWindow {};

// DoModalPacket does not return until the popup closes, so what happens inside the popup is queued
// on a timer beforehand and runs in the modal loop. The result is 1 with the price in VV, or 2
// with VV left out of the packet, which reads back here as the default -1.
TEST(PricePicker, DoubleClickReturnsThePriceAndEscapeNothing)
{
    ovp::test::Offscreen<PickerMain> main;
    main->resize(800, 600);
    struct Case {
        const char* name;
        int row;  // -2: the selected row; -1 beside the rows
        bool escape;
        int result;
        std::int64_t vv;
    };
    // With limits 7,000 and 13,000 and a step of 10, the current price 10,000 lies at row (13,000
    // - 10,000) / 10 = 300. Row -1 stands for a double click that hits no row: the popup has to
    // stay open, so that the ESC that follows is what ends it.
    const Case cases[] = {
        {"the selected row", -2, false, 1, 10000},
        {"the top row", 0, false, 1, 13000},
        {"beside the rows, then ESC", -1, true, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ov::Packet p = Request(u"매수가선택", 10000, 13000, 7000, 10000, 1, 0);
        CPopPrc popup;
        QImage shot;
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(popup.List()->rowCount(), 600);  // 7,000-13,000 by 10
            EXPECT_EQ(popup.List()->currentRow(), 300);
            EXPECT_EQ(popup.List()->item(300, 2)->text(), QStringLiteral("0.00％"));
            // Grabbed before the double click, because the click ends the popup.
            shot = popup.grab().toImage();
            popup.OnDoubleClick(c.row == -2 ? popup.List()->currentRow() : c.row);
            if (c.escape) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&popup, &esc);
            }
        });
        // Ends a popup that did not close by itself, so a failure shows up as a wrong result
        // instead of a test that hangs. With popup as the timer's context, the call is dropped
        // once the popup is destroyed.
        QTimer::singleShot(3000, &popup, [&] { popup.EndCancel(); });
        EXPECT_EQ(popup.DoModalPacket(p, main.get(), false), c.result);
        EXPECT_EQ(p.GetTagInt64("VV", -1), c.vv);
        // The main window must take input again after the modal popup has closed.
        EXPECT_TRUE(main->isEnabled());
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.size(), QSize(210, 310));
        if (c.row == -2)
            SaveShot(shot, "price-picker.png");
    }
}

// Gives each test an empty folder of its own. The name joins the process id and the test name, so
// test processes running side by side do not share a myju.pkt, and whatever a stopped run left
// there is removed first.
class PresetFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ =
            std::filesystem::temp_directory_path() / ("ovjutest-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path File() const { return dir_ / "myju.pkt"; }
    // The temporary stream is closed at the end of the statement, so the bytes are on file before
    // a following Load opens it. Binary mode keeps the NUL and the CP949 bytes as they are.
    void Write(const std::string& bytes) const { std::ofstream(File(), std::ios::binary) << bytes; }
    std::string Read() const
    {
        std::ifstream in(File(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path dir_;
};

// Presets are addressed by one running index: shares Q from 0, R from 18, M from 36. So 18 + 10 is
// R10 and 36 + 3 is M3. Without a file the built-in values apply; once a file exists, a tag
// missing from it counts as 0 and does not fall back to the built-in value.
TEST_F(PresetFile, LoadingByWhatTheFileHolds)
{
    struct Case {
        const char* name;
        bool write;
        std::string bytes;
        std::int64_t q5, r10, m3, q0;
    };
    // The Korean tag is what makes this file CP949: the digits and Latin tags alone would be the
    // same bytes in UTF-8, and the case would not show that the encoding is recognised.
    const std::string cp949 = ovp::Utf16ToCp949(u"<PKT><GBN>0</GBN><메모>수량</메모><Q0>77</Q0><R10>12</R10></PKT>");
    const Case cases[] = {
        {"no file: built-in", false, "", 200, 15, 1000000, 10},
        {"8 bytes: every preset 0", true, "<PKT></P", 0, 0, 0, 0},
        {"no closing mark: the whole tags kept, the rest 0", true, "<PKT><Q0>5</Q0><Q5>9</Q5><M3>1", 9, 0, 0, 5},
        {"UTF-8 with its NUL", true, std::string("<PKT><GBN>0</GBN><Q5>250</Q5><M3>42</M3></PKT>") + '\0', 250, 0, 42,
         0},
        {"an older CP949 file", true, cp949, 0, 12, 0, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(File());
        if (c.write)
            Write(c.bytes);
        QuantityPresets presets;
        presets.Load(File());
        EXPECT_EQ(presets.Value(5), c.q5);
        EXPECT_EQ(presets.Value(18 + 10), c.r10);
        EXPECT_EQ(presets.Value(36 + 3), c.m3);
        EXPECT_EQ(presets.Value(0), c.q0);
        // Only the files the program did not write whole are kept aside, each with one word.
        const bool damaged = c.write && c.q5 != 250 && c.r10 != 12;
        EXPECT_EQ(presets.TakeNotice().empty(), !damaged);
        // TakeNotice hands the text over once; a second call finds nothing, so the user is not
        // told twice.
        EXPECT_TRUE(presets.TakeNotice().empty());
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.path().filename() != "myju.pkt")
                std::filesystem::remove(e.path());
    }
}

TEST_F(PresetFile, ADamagedFileGoesAsideWholeAndWhatWasReadStays)
{
    // Cut, or not a regular file, or larger than the program ever writes: the file as it was is
    // kept aside, what was read is in the file at once (a second start reads the same values
    // without a word), and the next save does not lose the kept file.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> plant;
        std::int64_t q5, q0;
    } cases[] = {
        {"cut",
         [](const std::filesystem::path& f) { std::ofstream(f, std::ios::binary) << "<PKT><Q0>5</Q0><Q5>9</Q5><M"; }, 9,
         5},
        {"larger than the cap",
         [](const std::filesystem::path& f) {
             std::ofstream(f, std::ios::binary)
                 << "<PKT><Q5>7</Q5></PKT>" << std::string(QuantityPresets::kMaxFileBytes, ' ');
         },
         7, 0},
        {"a folder", [](const std::filesystem::path& f) { std::filesystem::create_directories(f / "x"); }, 200, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        c.plant(File());
        QuantityPresets presets;
        presets.Load(File());
        EXPECT_EQ(presets.Value(5), c.q5);
        EXPECT_EQ(presets.Value(0), c.q0);
        const std::u16string notice = presets.TakeNotice();
        std::vector<std::filesystem::path> aside;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.path().filename().string().starts_with("myju.pkt.unreadable-"))
                aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        // The notice has to contain the name of the kept file, so that the user can find it.
        EXPECT_NE(notice.find(ovp::Utf8ToUtf16(aside[0].filename().string())), std::u16string::npos);
        // Stands for the next start of the program. Load has already put a readable myju.pkt in
        // place of the damaged one, so the same values come back and there is nothing to report.
        QuantityPresets again;
        again.Load(File());
        EXPECT_TRUE(again.TakeNotice().empty());
        EXPECT_EQ(again.Value(5), c.q5);
        EXPECT_EQ(again.Value(0), c.q0);
    }
}

// Loads first so that the presets not touched here hold their built-in values, then changes one in
// the first group and one in the last (47 is 36 + 11) and compares the whole set after a reload.
TEST_F(PresetFile, SaveWritesUtf8AndANulAndReloadsTheSame)
{
    std::filesystem::remove(File());
    QuantityPresets presets;
    presets.Load(File());
    presets.Set(3, 55);
    presets.Set(47, 90000000);
    ASSERT_TRUE(presets.Save(File()));
    const std::string bytes = Read();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\0');
    // The first NUL found is the last byte, so there is exactly one and it ends the text.
    EXPECT_EQ(bytes.find('\0'), bytes.size() - 1);
    EXPECT_EQ(bytes.rfind("<PKT>", 0), 0u);
    // Nothing left beside it: the file was replaced whole.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);

    QuantityPresets again;
    again.Load(File());
    for (int i = 0; i < QuantityPresets::kCount; ++i)
        EXPECT_EQ(again.Value(i), presets.Value(i)) << QuantityPresets::Tag(i);
    EXPECT_EQ(again.Value(3), 55);

    // A folder that cannot be written keeps the old file and says so.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root may write in spite of the folder's permissions, so the refused save can be tested only
    // as another user.
    if (::geteuid() != 0) {
        presets.Set(3, 66);
        EXPECT_FALSE(presets.Save(File()));
        QuantityPresets kept;
        kept.Load(File());
        EXPECT_EQ(kept.Value(3), 55);
    }
    // Needed before TearDown, which could not delete the file from a folder without write
    // permission.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
}

// Sends just the key coming up, since that is the moment the picker normalises an edit. The text
// itself is put in by setText beforehand, which produces no key event.
void Release(QWidget* w)
{
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
    QCoreApplication::sendEvent(w, &up);
}

// A press without a release is enough, because the picker chooses on the press. The position is in
// the coordinates of w, which suits Cell(i).center() when w is the popup.
void Click(QWidget* w, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

// Runs one popup through display, edit mode, saving and choosing, all inside the modal loop of
// DoModalPacket. The choice comes last because it closes the popup. The file is then read by a new
// QuantityPresets to show that the normalised values, not the typed ones, were stored.
TEST_F(PresetFile, QuantityPickerClickEditAndSave)
{
    ovp::test::Offscreen<PickerMain> main;
    main->resize(800, 600);
    std::filesystem::remove(File());
    ov::Packet p(ov::kind::kPlain);
    p.AddTagInt64("WW", 556);
    p.AddTagInt64("HH", 242);
    CPopJU popup(File());
    QImage shot, editShot;
    QTimer::singleShot(0, [&] {
        // First use: the built-in presets, with separators, read-only.
        EXPECT_EQ(U(popup.Edit(5)->text()), u"200");
        EXPECT_EQ(U(popup.Edit(18 + 10)->text()), u"15");
        EXPECT_EQ(U(popup.Edit(36 + 3)->text()), u"1,000,000");
        EXPECT_FALSE(popup.Edit(0)->isEnabled());
        shot = popup.grab().toImage();

        // Edit mode: each typed value is held in its group's range when the key comes up.
        popup.OnEditPresets();
        EXPECT_TRUE(popup.Edit(0)->isEnabled());
        EXPECT_TRUE(popup.DoneButton()->isVisible());
        EXPECT_FALSE(popup.EditButton()->isVisible());
        struct Typed {
            int preset;
            const char16_t* typed;
            const char16_t* shown;
        };
        // The groups treat a bad value differently. In the R group -5 becomes 1 and 250 becomes
        // 100, a range of 1 to 100. A share quantity loses its sign, so -3000 becomes 3,000. In
        // the M group -1 becomes 0. A good value just gains its separators.
        const Typed typed[] = {
            {18 + 2, u"-5", u"1"}, {18 + 3, u"250", u"100"}, {1, u"-3000", u"3,000"},
            {36 + 1, u"-1", u"0"}, {2, u"12345", u"12,345"},
        };
        for (const Typed& t : typed) {
            popup.Edit(t.preset)->setText(QString::fromStdU16String(t.typed));
            Release(popup.Edit(t.preset));
            EXPECT_EQ(U(popup.Edit(t.preset)->text()), t.shown) << QuantityPresets::Tag(t.preset);
        }
        // A click on a preset while editing chooses nothing.
        Click(&popup, popup.Cell(9).center());
        editShot = popup.grab().toImage();
        popup.OnSavePresets();
        EXPECT_FALSE(popup.Edit(0)->isEnabled());
        // Then a click on the share preset showing 1,000 chooses it.
        EXPECT_EQ(U(popup.Edit(9)->text()), u"1,000");
        Click(&popup, popup.Cell(9).center());
    });
    QTimer::singleShot(3000, &popup, [&] { popup.EndCancel(); });
    EXPECT_EQ(popup.DoModalPacket(p, main.get(), false), 1);
    EXPECT_EQ(p.GetTag("EA"), u"JU");
    EXPECT_EQ(p.GetTagInt64("VV", -1), 1000);
    ASSERT_FALSE(shot.isNull());
    SaveShot(shot, "quantity-picker.png");
    SaveShot(editShot, "quantity-picker-edit.png");

    QuantityPresets saved;
    saved.Load(File());
    EXPECT_EQ(saved.Value(18 + 2), 1);
    EXPECT_EQ(saved.Value(18 + 3), 100);
    EXPECT_EQ(saved.Value(1), 3000);
    EXPECT_EQ(saved.Value(36 + 1), 0);
    EXPECT_EQ(saved.Value(2), 12345);
    EXPECT_EQ(saved.Value(9), 1000);

    // Groups answer with their own unit.
    struct Pick {
        int preset;
        const char16_t* unit;
        std::int64_t value;
    };
    // Each popup reads the file saved above. R10 and M3 were not edited, so they still answer 15
    // and 1,000,000, and EA tells the caller which unit VV is in.
    for (const Pick& pick : {Pick{18 + 10, u"BJ", 15}, Pick{36 + 3, u"WON", 1000000}}) {
        ov::Packet q(ov::kind::kPlain);
        q.AddTagInt64("WW", 556);
        q.AddTagInt64("HH", 242);
        CPopJU again(File());
        QTimer::singleShot(0, [&] { Click(&again, again.Cell(pick.preset).center()); });
        QTimer::singleShot(3000, &again, [&] { again.EndCancel(); });
        EXPECT_EQ(again.DoModalPacket(q, main.get(), false), 1);
        EXPECT_EQ(q.GetTag("EA"), pick.unit);
        EXPECT_EQ(q.GetTagInt64("VV", -1), pick.value);
    }
}

}  // namespace
}  // namespace ovui
