// The stock list the stock search and the watch-list editor share, as tables of cases over a
// small name-sorted master (filter, initial letters, name search, keys, the two popups' rules),
// and the stock search popup driven as a user drives it inside its modal run.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTimer>

#include "common/ui/COVEdit.h"
#include "common/ui/ControlMessages.h"
#include "platform/testing/OffscreenWindow.h"
#include "ui/popups/CPopSch.h"
#include "ui/popups/StockUniverse.h"

namespace ovui {
namespace {

// Name-sorted (UTF-16 order), as the data hub keeps them.
std::vector<StockUniverse::StockPtr> Master()
{
    // The order matters: tests refer to rows by index, 0 to 8, and the letter search relies on
    // sorted names. Market 1 has five rows and market 2 four, which are the row counts expected
    // after filtering.
    const struct {
        const char16_t* code;
        const char16_t* name;
        int market;
    } rows[] = {
        {u"900001", u"0비상장", 2},      {u"035420", u"NAVER", 1},    {u"000660", u"SK하이닉스", 1},
        {u"005930", u"삼성전자", 1},     {u"068270", u"셀트리온", 1}, {u"091990", u"셀트리온헬스", 2},
        {u"247540", u"에코프로비엠", 2}, {u"035720", u"카카오", 1},   {u"293490", u"카카오게임즈", 2},
    };
    std::vector<StockUniverse::StockPtr> out;
    // Builds new packets on each call, so no two lists share a stock.
    for (const auto& r : rows) {
        auto p = std::make_shared<ov::Packet>(ov::kind::kPlain);
        p->AddTag("SHCODE", r.code);
        p->AddTag("HNAME", r.name);
        p->AddTagInt64("MARKET", r.market);
        out.push_back(p);
    }
    return out;
}

// The two sets differ in every flag. The tests show the effect: the search popup minds case, keeps
// its row after a failed search and refills on a click on the chosen market; the editor does none
// of these and can hold several selected rows.
constexpr StockUniverse::Rules kSearchRules{true, false, false, true};
constexpr StockUniverse::Rules kEditorRules{false, true, true, false};

// Gives an empty code when no row is current, which lets a case state "nothing found" as an empty
// string.
std::u16string CurrentCode(const StockUniverse& u)
{
    return u.CurrentStock() ? u.CurrentStock()->GetTag("SHCODE") : u"";
}

TEST(StockUniverse, MarketFilterLettersAndNameSearchFindTheFirstMatchingRow)
{
    struct Case {
        const char* what;
        StockUniverse::Rules rules;
        // 0 is the whole list, which a new universe shows after its first fill.
        int market;
        std::u16string letter;  // empty: search `typed` instead
        std::u16string typed;
        int rows;
        std::u16string found;  // empty: nothing current
    };
    // A letter finds the first name that sorts at or after it, so it need not begin the name.
    // Digits sort before capitals, so "0" in market 1, where no name starts with a digit, lands on
    // 035420. Nothing sorts after 하, so that case finds no row.
    const Case cases[] = {
        {"every stock, letter 사 finds the first name after it", kSearchRules, 0, u"사", u"", 9, u"005930"},
        {"the 9 button's 0 finds the first name after it", kSearchRules, 0, u"0", u"", 9, u"900001"},
        {"KOSPI only: no 0비상장, so 0 finds NAVER", kSearchRules, 1, u"0", u"", 5, u"035420"},
        {"no name after 하", kSearchRules, 0, u"하", u"", 9, u""},
        {"KOSDAQ: the first syllable finds its first KOSDAQ stock", kSearchRules, 2, u"", u"셀", 4, u"091990"},
        {"KOSDAQ: 카 finds 카카오게임즈, not the KOSPI 카카오", kSearchRules, 2, u"", u"카카", 4, u"293490"},
        {"search: case counts, so lower case misses NAVER", kSearchRules, 0, u"", u"nav", 9, u""},
        {"search: upper case finds it", kSearchRules, 0, u"", u"NAV", 9, u"035420"},
        {"editor: case does not count", kEditorRules, 0, u"", u"nav", 9, u"035420"},
        {"editor: sk finds SK하이닉스", kEditorRules, 0, u"", u"sk하", 9, u"000660"},
        {"a name shorter than the text never matches", kSearchRules, 0, u"", u"카카오게임즈우", 9, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StockUniverse u(c.rules);
        // SetStocks comes before Fill, since Fill builds the rows from the stocks already set.
        u.SetStocks(Master());
        u.Fill();
        if (c.market != 0)
            u.ChooseMarket(c.market);
        EXPECT_EQ(u.RowCount(), c.rows);
        // The search functions report success and also move the current row, so the result and the
        // row are checked separately.
        const bool found = c.letter.empty() ? u.Search(c.typed) : u.Letter(c.letter);
        EXPECT_EQ(found, !c.found.empty());
        EXPECT_EQ(CurrentCode(u), c.found);
        // A hit must be selected as well as current; the two are tracked apart.
        if (found) {
            EXPECT_TRUE(u.IsSelected(u.Current()));
        }
    }
}

TEST(StockUniverse, KeysMoveWithinTheListAndTheTwoPopupsKeepTheirSelectionRules)
{
    struct Case {
        const char* what;
        StockUniverse::Rules rules;
        int start;  // -1 none
        std::vector<StockUniverse::Move> moves;
        int current;
        // Counted over the whole list, so a row left selected behind the moving one shows up as 2.
        int selectedCount;
    };
    using M = StockUniverse::Move;
    // From row 7, three Downs reach 8 and stay there. The editor goes from 2 over 3 to 4 and ends
    // with one selected row, although it could hold several.
    const Case cases[] = {
        {"Down from none goes to the first row", kSearchRules, -1, {M::Down}, 0, 1},
        {"Up from none stays at the first row", kSearchRules, -1, {M::Up}, 0, 1},
        {"Down stops at the last row", kSearchRules, 7, {M::Down, M::Down, M::Down}, 8, 1},
        {"Up stops at the first row", kSearchRules, 1, {M::Up, M::Up}, 0, 1},
        {"End then Home", kSearchRules, 3, {M::End, M::Home}, 0, 1},
        {"the editor unselects the row it leaves", kEditorRules, 2, {M::Down, M::Down}, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StockUniverse u(c.rules);
        u.SetStocks(Master());
        u.Fill();
        if (c.start >= 0)
            u.MakeCurrent(c.start);
        // A step that cannot move, such as Up on row 0, still returns true.
        for (M m : c.moves)
            EXPECT_TRUE(u.Step(m));
        EXPECT_EQ(u.Current(), c.current);
        int selected = 0;
        for (int r = 0; r < u.RowCount(); ++r)
            selected += u.IsSelected(r);
        EXPECT_EQ(selected, c.selectedCount);
    }

    // The editor selects several rows; its failed search unselects the current one, the search
    // popup's keeps it.
    StockUniverse editor(kEditorRules);
    editor.SetStocks(Master());
    editor.Fill();
    // Making a row current directly does not unselect the earlier one in the editor; moving with
    // Step does.
    editor.MakeCurrent(1);
    editor.MakeCurrent(3);
    EXPECT_TRUE(editor.IsSelected(1) && editor.IsSelected(3));
    EXPECT_FALSE(editor.Search(u"없는이름"));
    EXPECT_FALSE(editor.IsSelected(3));
    StockUniverse search(kSearchRules);
    search.SetStocks(Master());
    search.Fill();
    search.MakeCurrent(3);
    EXPECT_FALSE(search.Search(u"없는이름"));
    EXPECT_TRUE(search.IsSelected(3));
    EXPECT_EQ(search.Current(), 3);

    // A click on the chosen market refills (and so clears) the search list only.
    EXPECT_TRUE(search.ChooseMarket(0));
    EXPECT_EQ(search.Current(), -1);
    editor.MakeCurrent(2);
    EXPECT_FALSE(editor.ChooseMarket(0));
    EXPECT_EQ(editor.Current(), 2);

    // Before the list is set every action finds nothing.
    StockUniverse empty(kSearchRules);
    // Filling with no stocks set is allowed and leaves the universe not ready. Step then returns
    // false, unlike at the ends of a filled list.
    empty.Fill();
    EXPECT_FALSE(empty.Ready());
    EXPECT_FALSE(empty.Letter(u"가"));
    EXPECT_FALSE(empty.Search(u"삼"));
    EXPECT_FALSE(empty.Step(M::Down));
}

// Sends one event of the given type, as the popup acts on Down at the press but on Enter at the
// release. It goes straight to the object, so no focus is needed.
void Key(QObject* to, QEvent::Type type, int key, const QString& text = {})
{
    QKeyEvent e(type, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &e);
}

// The search starts on a key release and reads the edit's text, so the text is set first.
void Type(ov::COVEdit* edit, const QString& text)
{
    edit->setText(text);
    Key(edit, QEvent::KeyRelease, Qt::Key_A, text.right(1));
}

// Runs the popup on `p` while `steps` drive it from inside its modal loop; its answer.
int RunSearch(ov::Packet& p, const std::function<void(CPopSch&)>& steps, QWidget* parent = nullptr)
{
    // Gets the function itself, not a ready list, so the popup fetches its stocks on its own.
    CPopSch popup(Master);
    // Queued before the blocking modal call, so that the steps run inside its loop.
    QTimer::singleShot(0, [&] {
        steps(popup);
        // Ends runs whose steps chose nothing, which would otherwise never return. The answer is
        // then 2.
        if (popup.isVisible())
            ovp::SendMessage(popup.handle(), ov::WM_COMMAND, ov::CBasePopWnd::kExitCommand, 0);
    });
    return popup.DoModalPacket(p, parent, false);
}

// The rows arrive some time after the popup opens, so events have to be served until there are
// some. Steps that need the list call this first.
bool Filled(CPopSch& popup)
{
    return ovp::test::ServeUntil([&] { return popup.List()->rowCount() > 0; });
}

TEST(StockSearchPopup, AUserFindsAStockByNameOrLetterAndChoosesItWithEnterOrADoubleClick)
{
    struct Case {
        const char* what;
        std::function<void(CPopSch&)> steps;
        // 1 when a stock was chosen, 2 when the popup was closed without one; SHCODE then stays
        // empty.
        int result;
        std::u16string code;
    };
    const Case cases[] = {
        {"a typed name, then Enter in the edit",
         [](CPopSch& s) {
             // A failed ASSERT leaves only this lambda. RunSearch still closes the popup, and the
             // result check then fails as well.
             ASSERT_TRUE(Filled(s));
             Type(s.NameEdit(), QStringLiteral("삼성"));
             Key(s.NameEdit(), QEvent::KeyRelease, Qt::Key_Return);
         },
         1, u"005930"},
        {"the KOSDAQ radio then a letter, then Enter in the list",
         [](CPopSch& s) {
             ASSERT_TRUE(Filled(s));
             // Sends the command that the radio button stands for. It is handled before the call
             // returns, so the row count can be checked at once.
             ovp::SendMessage(s.handle(), ov::WM_COMMAND, CPopSch::kKosdaq, 0);
             EXPECT_EQ(s.List()->rowCount(), 4);
             // The list now holds market 2 only, so the letter lands on its last row, 293490, and
             // passes over 035720, which sorts earlier but is in market 1.
             ovp::SendMessage(s.handle(), ov::WM_COMMAND, CPopSch::kFirstLetter + 10, 0);  // 카
             Key(s.List(), QEvent::KeyRelease, Qt::Key_Enter);
         },
         1, u"293490"},
        {"the 9 button takes the first row, Down the next",
         [](CPopSch& s) {
             ASSERT_TRUE(Filled(s));
             // Row 0 becomes current, the one name that starts with a digit.
             ovp::SendMessage(s.handle(), ov::WM_COMMAND, CPopSch::kLastLetter, 0);
             // Down works from the edit, so the user need not move to the list. It goes from row 0
             // to row 1 and copies that name into the edit, selected, so that further typing
             // replaces it.
             Key(s.NameEdit(), QEvent::KeyPress, Qt::Key_Down);
             EXPECT_EQ(s.NameEdit()->text(), QStringLiteral("NAVER"));
             EXPECT_EQ(s.NameEdit()->selectedText(), QStringLiteral("NAVER"));
             Key(s.NameEdit(), QEvent::KeyRelease, Qt::Key_Return);
         },
         1, u"035420"},
        {"a double click on a row",
         [](CPopSch& s) {
             ASSERT_TRUE(Filled(s));
             // Raises the table's signal directly for row 3 of the full list, 005930.
             emit s.List()->cellDoubleClicked(3, 0);
         },
         1, u"005930"},
        {"lower case finds no capital name; Enter with nothing chosen keeps it open",
         [](CPopSch& s) {
             ASSERT_TRUE(Filled(s));
             Type(s.NameEdit(), QStringLiteral("nav"));
             EXPECT_EQ(s.Universe().Current(), -1);
             // With no current row Enter has nothing to return, so the popup stays and the closing
             // command gives the 2.
             Key(s.NameEdit(), QEvent::KeyRelease, Qt::Key_Return);
             EXPECT_TRUE(s.isVisible());
         },
         2, u""},
        {"ESC leaves it open",
         [](CPopSch& s) {
             // Sent to the popup and to its edit, as either could be the one to receive the key.
             // No list is needed here, so the fill is not awaited.
             Key(&s, QEvent::KeyPress, Qt::Key_Escape);
             Key(s.NameEdit(), QEvent::KeyPress, Qt::Key_Escape);
             EXPECT_TRUE(s.isVisible());
         },
         2, u""},
        {"typing before the fill finds nothing; the next key after it searches",
         [](CPopSch& s) {
             Type(s.NameEdit(), QStringLiteral("셀트"));
             EXPECT_EQ(s.Universe().Current(), -1);
             ASSERT_TRUE(Filled(s));
             // The fill does not repeat the search for text that is already in the edit.
             EXPECT_EQ(s.Universe().Current(), -1);
             // Shift adds no text, but its release is enough to search with what the edit holds.
             // Two names begin with it, and the first in order, 068270, wins; Enter then chooses
             // that row.
             Key(s.NameEdit(), QEvent::KeyRelease, Qt::Key_Shift);
             Key(s.NameEdit(), QEvent::KeyRelease, Qt::Key_Return);
         },
         1, u"068270"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ov::Packet p(ov::kind::kPlain);
        // Asks for 500 x 500 on purpose, so that the checks below prove the request is overridden.
        p.AddTagInt64("WW", 500);
        p.AddTagInt64("HH", 500);
        QSize size;
        const int result = RunSearch(p, [&](CPopSch& s) {
            // Read during the run, because the popup is destroyed when RunSearch returns.
            size = s.size();
            c.steps(s);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(p.GetTag("SHCODE"), c.code);
        // Whatever the caller asked for, 250 x 420, and the packet says so.
        EXPECT_EQ(size, QSize(250, 420));
        EXPECT_EQ(p.GetTagInt64("WW", 0), 250);
        EXPECT_EQ(p.GetTagInt64("HH", 0), 420);
    }
}

TEST(StockSearchPopup, ItsLookOnTheBeigeBodyWithTheFramedPanel)
{
    // No size is given here, and the popup still has to come out at 250 x 420.
    ov::Packet p(ov::kind::kPlain);
    QImage shot;
    RunSearch(p, [&](CPopSch& s) {
        ASSERT_TRUE(Filled(s));
        Type(s.NameEdit(), QStringLiteral("셀"));
        // The image is kept outside the lambda so that it outlives the popup.
        shot = s.grab().toImage();
    });
    // Stays null if the list never filled, as the ASSERT inside the steps ends only the lambda;
    // without this check the pixel test would read an empty image.
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(250, 420));
    // The panel's frame, RGB(161,131,77), on its left edge below the radios.
    EXPECT_EQ(shot.pixelColor(5, 80), QColor(161, 131, 77));
    // Uses OV_SHOT_DIR, not the OV_SCREENSHOT_DIR of the settings tests, so both must be set to
    // get all the pictures.
    if (const char* dir = std::getenv("OV_SHOT_DIR"))
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/stock_search.png"));
}

}  // namespace
}  // namespace ovui
