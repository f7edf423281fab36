// The watch-list editor: the working set's rules as a table (the DATA text, registering, removing
// by whole codes, the default group, moves at the ends, refused names), and the popup driven inside
// its modal run as a user drives it ("적용" sends, "확인" hands DATA over, "취소" and ESC keep nothing).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTimer>

#include "common/ui/COVEdit.h"
#include "common/ui/ControlMessages.h"
#include "platform/testing/OffscreenWindow.h"
#include "ui/popups/CPopMYS.h"
#include "ui/popups/WatchGroups.h"

namespace ovui {
namespace {

ov::Packet Group(int seq, const std::u16string& name, const std::u16string& codes)
{
    ov::Packet g(ov::kind::kWatchGroup);
    g.AddTagInt64("SEQ", seq);
    g.AddTag("GRP", name);
    g.AddTag("SHCODES", codes);
    return g;
}

// Each case loads its groups into a fresh WatchGroups, edits them and compares the whole DATA
// text, so damage to a neighbouring group shows too. A line reads position|SEQ|name|codes, and a
// group that came from no packet has SEQ 0.
TEST(WatchGroups, EditsAndTheDataText)
{
    struct Case {
        const char* what;
        std::vector<ov::Packet> groups;
        std::function<void(WatchGroups&)> edit;
        std::u16string data;
    };
    const Case cases[] = {
        {"no groups: the default one", {}, [](WatchGroups&) {}, u"0|0|관심종목|\n"},
        {"a code registered twice is there once",
         {},
         [](WatchGroups& g) {
             EXPECT_TRUE(g.Register(0, u"005930"));
             EXPECT_FALSE(g.Register(0, u"005930"));
         },
         u"0|0|관심종목|005930,\n"},
        {"a code inside another is a code of its own",
         {Group(7, u"A", u"0059301,")},
         [](WatchGroups& g) {
             // "005930" is the beginning of the listed "0059301" and "59301" is its tail, so a
             // plain text search would find both. Register must still add the first, and Remove
             // must leave the list alone.
             EXPECT_TRUE(g.Register(0, u"005930"));
             EXPECT_FALSE(g.Remove(0, u"59301"));
         },
         u"0|7|A|0059301,005930,\n"},
        {"removing cuts the code with its comma",
         {Group(3, u"A", u"005930,000660,")},
         [](WatchGroups& g) { EXPECT_TRUE(g.Remove(0, u"005930")); },
         u"0|3|A|000660,\n"},
        {"deleting the last group brings the default back",
         {Group(3, u"A", u"005930,")},
         [](WatchGroups& g) { EXPECT_TRUE(g.Delete(0)); },
         u"0|0|관심종목|\n"},
        {"up on the first and down on the last change nothing; a move swaps",
         {Group(1, u"A", u""), Group(2, u"B", u"")},
         [](WatchGroups& g) {
             // Move takes an index and a step and returns the group's new index, or -1 when the
             // step leads out of the list. After Move(1, -1) B stands first and keeps its SEQ 2,
             // while the leading numbers follow the new positions.
             EXPECT_EQ(g.Move(0, -1), -1);
             EXPECT_EQ(g.Move(1, 1), -1);
             EXPECT_EQ(g.Move(1, -1), 0);
         },
         u"0|2|B|\n1|1|A|\n"},
        {"names that would break a line or the packet are refused",
         {Group(1, u"A", u"")},
         [](WatchGroups& g) {
             // The bar divides the fields of a DATA line and a line break ends it. Add and Rename
             // must refuse alike, so both are tried with each name.
             for (const std::u16string bad : {u"x|9|y", u"x\ny", u"x\ry", u"x<y", u"a>", u""}) {
                 EXPECT_FALSE(g.Add(bad));
                 EXPECT_FALSE(g.Rename(0, bad));
             }
             EXPECT_TRUE(g.Add(u"신규 10%"));
             EXPECT_TRUE(g.Rename(0, u"가"));
         },
         u"0|1|가|\n1|0|신규 10％|\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WatchGroups groups(c.groups);
        c.edit(groups);
        EXPECT_EQ(groups.Data(), c.data);
    }
}

std::vector<StockUniverse::StockPtr> GroupMaster()
{
    const struct {
        const char16_t* code;
        const char16_t* name;
        int market;
    } rows[] = {{u"035420", u"NAVER", 1},
                {u"000660", u"SK하이닉스", 1},
                {u"005930", u"삼성전자", 1},
                {u"035720", u"카카오", 1},
                {u"293490", u"카카오게임즈", 2}};
    std::vector<StockUniverse::StockPtr> out;
    for (const auto& r : rows) {
        auto p = std::make_shared<ov::Packet>(ov::kind::kPlain);
        p->AddTag("SHCODE", r.code);
        p->AddTag("HNAME", r.name);
        p->AddTagInt64("MARKET", r.market);
        out.push_back(p);
    }
    return out;
}

// sendEvent delivers at once and does not take the event over, so the event may live on the stack
// and the widget has handled the key when this returns.
void GroupKey(QObject* to, QEvent::Type type, int key, const QString& text = {})
{
    QKeyEvent e(type, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &e);
}

struct EditRun {
    int result = 0;
    ov::Packet packet{ov::kind::kPlain};
    std::vector<ov::Packet> sent;
    std::vector<std::u16string> asked;  // the preset of each name question
    std::vector<std::u16string> told;   // the words of refused names
};

// The popup on the hub's `groups`, driven by `steps` inside its modal run; a name dialog double
// answers each question after a nested loop of its own, as the real one does.
EditRun Edit(std::vector<ov::Packet> groups, std::vector<std::u16string> names,
             const std::function<void(CPopMYS&)>& steps)
{
    ovp::test::OffscreenApp();
    EditRun run;
    run.packet.AddTagInt64("WW", 536);
    run.packet.AddTagInt64("HH", 480);
    WatchEditorHost link;
    link.stocks = GroupMaster;
    // Matches whole codes and gives null for one the master lacks, such as 999999. The pointer
    // shares ownership, so the stock outlives the temporary list it was found in.
    link.findStock = [](const std::u16string& code) -> StockUniverse::StockPtr {
        for (const auto& s : GroupMaster())
            if (s->GetTag("SHCODE") == code)
                return s;
        return nullptr;
    };
    link.groups = std::move(groups);
    link.sendRelay = [&run](const ov::Packet& p) { run.sent.push_back(p); };
    // The lambda is mutable because it owns the answers and counts through them. Result 1 comes
    // with a name in V; 2 is the number the popup itself returns for 취소.
    link.askName = [&run, names = std::move(names), next = std::size_t{0}](ov::Packet& ask, QWidget*) mutable {
        run.asked.push_back(ask.GetTag("PV"));
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        // Running out of answers cancels. A refused name is asked again, so repeating the last
        // answer here would keep the popup asking forever.
        if (next >= names.size())
            return 2;
        ask.SetTag("V", names[next++]);
        return 1;
    };
    // The message popup double: a nested loop, then OK.
    link.tell = [&run](const std::u16string& word, QWidget*) {
        run.told.push_back(word);
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    };
    CPopMYS popup(std::move(link));
    // DoModalPacket blocks, so the steps are queued before it and run from its event loop. The
    // captures by reference hold because popup and steps live until that call has returned.
    QTimer::singleShot(0, [&] {
        steps(popup);
        // Steps that end without closing the popup, for instance at a failed ASSERT, would leave
        // the modal loop running and hang the test; the exit command ends it.
        if (popup.isVisible())
            ovp::SendMessage(popup.handle(), ov::WM_COMMAND, ov::CBasePopWnd::kExitCommand, 0);
    });
    run.result = popup.DoModalPacket(run.packet, nullptr, false);
    return run;
}

void Click(CPopMYS& p, int id)
{
    p.Command(id);
}

TEST(WatchListEditor, AUserEditsGroupsAppliesAndConfirms)
{
    // Typed name + Enter registers into the chosen group; a new group gets a letter's stock;
    // "적용" sends 3023 {IDX 3009, DATA} and stays; "확인" leaves DATA for the caller.
    const EditRun run = Edit({Group(5, u"내종목", u"000660,999999,")}, {u"신규"}, [](CPopMYS& p) {
        EXPECT_EQ(p.GroupList()->rowCount(), 1);
        // The unknown code is not listed but kept.
        EXPECT_EQ(p.StockList()->rowCount(), 1);
        p.NameEdit()->setText(QStringLiteral("삼성"));
        // setText sends no key events, so a key release follows it as after real typing. The Enter
        // release then registers 005930, the one name beginning with 삼성.
        GroupKey(p.NameEdit(), QEvent::KeyRelease, Qt::Key_A, QStringLiteral("성"));
        GroupKey(p.NameEdit(), QEvent::KeyRelease, Qt::Key_Return);
        EXPECT_EQ(p.StockList()->rowCount(), 2);
        Click(p, CPopMYS::kAddGroup);
        EXPECT_EQ(p.GroupList()->rowCount(), 2);
        EXPECT_EQ(p.SelectedGroup(), 1);
        Click(p, CPopMYS::kKosdaq);
        EXPECT_EQ(p.UniverseList()->rowCount(), 1);
        // Counted from ㄱ as 0 over the plain consonants, ㅋ is 10. Two names begin with it, and the
        // 293490 expected below is the one in market 2, so the letter has to work together with
        // the market chosen before.
        Click(p, CPopMYS::kFirstLetter + 10);  // 카
        Click(p, CPopMYS::kRegister);
        EXPECT_EQ(p.StockList()->rowCount(), 1);
        Click(p, CPopMYS::kApply);
        EXPECT_TRUE(p.isVisible());
        if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
            p.grab().save(QString::fromUtf8(dir) + "/watch-list-editor.png");
        Click(p, CPopMYS::kOK);
    });
    // 999999 keeps its place although no row showed it, and 005930 goes behind it. The loaded
    // group keeps SEQ 5; the new one goes out with 0.
    const std::u16string data = u"0|5|내종목|000660,999999,005930,\n1|0|신규|293490,\n";
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.packet.GetTag("DATA"), data);
    // Exactly one packet means that "확인" does not send the text a second time. The ASSERT stops
    // the test before sent[0] is read from an empty list.
    ASSERT_EQ(run.sent.size(), 1u);
    EXPECT_EQ(run.sent[0].GetGBN(), ov::kind::kWatchGroups);
    EXPECT_EQ(run.sent[0].GetTagInt64("IDX", 0), 3009);
    EXPECT_EQ(run.sent[0].GetTag("DATA"), data);
}

TEST(WatchListEditor, CancelEscAndRefusedNamesKeepNothing)
{
    struct Case {
        const char* what;
        std::function<void(CPopMYS&)> steps;
    };
    const Case cases[] = {
        {"취소", [](CPopMYS& p) { Click(p, CPopMYS::kCancel); }},
        {"ESC", [](CPopMYS& p) { GroupKey(&p, QEvent::KeyPress, Qt::Key_Escape); }},
        {"a refused name, then a double click removes and 취소",
         [](CPopMYS& p) {
             Click(p, CPopMYS::kRenameGroup);  // answers "x|1|y": refused
             EXPECT_EQ(p.GroupList()->item(0, 0)->text(), QStringLiteral("A"));
             emit p.StockList()->cellDoubleClicked(0, 0);
             EXPECT_EQ(p.StockList()->rowCount(), 0);
             Click(p, CPopMYS::kCancel);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EditRun run = Edit({Group(1, u"A", u"005930,")}, {u"x|1|y"}, c.steps);
        EXPECT_EQ(run.result, 2);
        // The default "none" tells a missing DATA tag from one that is there but empty.
        EXPECT_EQ(run.packet.GetTag("DATA", u"none"), u"none");
        EXPECT_TRUE(run.sent.empty());
    }
}

TEST(WatchListEditor, ARefusedNameIsToldAndAskedAgainWithWhatWasTyped)
{
    // One past the limit of 20, while the corrected name below has exactly 20, so both sides of
    // the boundary are tried.
    const std::u16string longName(21, u'가');
    const struct {
        std::u16string typed;
        const char16_t* word;
    } cases[] = {
        {u"x|1|y", u"분류명에는 | < > 와 줄바꿈을 쓸 수 없습니다."},
        {longName, u"분류명은 20자까지 쓸 수 있습니다."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.typed).toStdString());
        const std::u16string fixed = std::u16string(20, u'나');
        const EditRun run = Edit({Group(1, u"A", u"005930,")}, {c.typed, fixed}, [&](CPopMYS& p) {
            Click(p, CPopMYS::kAddGroup);
            // A failed ASSERT returns from the lambda alone: item(1, 0) is then not read from a
            // missing row, and Edit closes the popup.
            ASSERT_EQ(p.GroupList()->rowCount(), 2);
            EXPECT_EQ(p.GroupList()->item(1, 0)->text(), QString::fromStdU16String(fixed));
            Click(p, CPopMYS::kOK);
        });
        EXPECT_EQ(run.told, (std::vector<std::u16string>{c.word}));
        // The first question is preset with the default name, the second with the refused text,
        // ready to be corrected.
        EXPECT_EQ(run.asked, (std::vector<std::u16string>{WatchGroups::kDefaultName, c.typed}));
        EXPECT_EQ(run.packet.GetTag("DATA"), u"0|1|A|005930,\n1|0|" + fixed + u"|\n");
    }
}

}  // namespace
}  // namespace ovui
