// The practice mode: its packets and popup rules as a table, and its windows driven as a user
// would through a link double whose message popup runs a nested loop before it answers: the game
// money entry, a registered stock changed and deleted, an alarm trade refused without a price, a
// list rebuilt from copies while rows handed out earlier stay whole, and the frame's close. With
// OV_SCREENSHOT_DIR set, the frame and both popups are saved as PNG.
#include <gtest/gtest.h>

#include <optional>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <functional>

#include "common/link/WindowMessages.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/COVComboBox.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/grid/GridActions.h"
#include "platform/testing/OffscreenWindow.h"
#include "ui/training/COV3ChildView.h"
#include "ui/training/COV3Frame.h"
#include "ui/training/COV3PopConfig.h"
#include "ui/training/COV3PopSTG.h"
#include "ui/training/PracticeForm.h"

namespace ovui::training {
namespace {

using namespace std::chrono_literals;
namespace practice = training::practice;

// Writes nothing unless the environment variable is set, so an ordinary run leaves no files
// behind. The name comes without its extension.
void SaveShot(const QImage& image, const char* name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        image.save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// A registration as the engine's line gives it.
CMultiMM Registration(const char16_t* line)
{
    CMultiMM r;
    r.Parse(line);
    return r;
}

// Stands in for the main window: counts the closed notices and still hands each message on to the
// base class.
class PracticeViewDouble : public ovp::WidgetWindow {
public:
    int closed = 0;

protected:
    ovp::LRESULT WindowProc(ovp::UINT m, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (m == ov::link::UM_QLM_CLOSED)
            ++closed;
        return WidgetWindow::WindowProc(m, w, l);
    }
};

// Plays the engine side without an engine: what the windows send is kept as packet text, and what
// they ask for comes from the public fields. A test fills those fields before it builds a view or
// opens a frame, since the rows are read from them.
class PracticeLinkDouble final : public PracticeHost {
public:
    explicit PracticeLinkDouble(ovp::Hwnd view) : view_(view) {}
    void SendToEngine(const ov::Packet& p) override { sent.push_back(p.GetText()); }
    void RequestList() override { ++listRequests; }
    ovp::Hwnd MainView() const override { return view_; }
    // Returns a copy of the vector, so a test may replace the field afterwards without touching
    // what a window was given.
    std::vector<CMultiMM> Registrations() const override { return registrations; }
    std::int64_t GameMoney() const override { return gameMoney; }
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override
    {
        // Two codes are known; another code gives null, which is how a test plays a stock missing
        // from the master. JNILVOL is here to show that a registration packet does not carry over
        // each master tag.
        if (code == u"005930")
            return std::make_shared<const ov::Packet>(
                u"<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET><ETFGUBUN>0</ETFGUBUN>"
                u"<UPLMTPRICE>93600</UPLMTPRICE><JNILVOL>5</JNILVOL></PKT>");
        if (code == u"000660")
            return std::make_shared<const ov::Packet>(
                u"<PKT><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME><MARKET>1</MARKET><ETFGUBUN>0</ETFGUBUN>"
                u"<UPLMTPRICE>200000</UPLMTPRICE></PKT>");
        return nullptr;
    }
    std::u16string CurrentCode() const override { return current; }
    ov::grid::GridHub& GridHub() override { return grids_; }
    std::filesystem::path UserLayoutFolder() const override { return {}; }
    std::filesystem::path ProgramFolder() const override { return {}; }
    void OpenHelp() override {}
    int Message(QWidget*, std::u16string_view text, std::u16string_view title, int) override
    {
        // The zero timer is set before exec(), so it fires inside this loop and ends it. Events
        // already waiting can run before the answer comes back, as they could behind a real
        // message box, so a caller has to cope with that.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        // Text and title are joined with a bar so that one string comparison checks both. They are
        // recorded after the loop, just before the answer is returned.
        messages.push_back(std::u16string(text) + u"|" + std::u16string(title));
        return answer;
    }

    std::vector<CMultiMM> registrations;
    std::int64_t gameMoney = 0;
    std::u16string current = u"000660";
    std::vector<std::u16string> sent;
    std::vector<std::u16string> messages;
    // 1 agrees to a question and 2 declines it, as the deletion test uses them.
    int answer = 1;
    int listRequests = 0;

private:
    ovp::Hwnd view_;
    ov::grid::NoStocksHub grids_;
};

// Fields are separated by bars: the first is the SEQ (7), the third the code, the fourth the name,
// the sixth the trade type (2, the index the popup must select).
const char16_t kSamsung[] = u"7|20261215|005930|삼성전자|0|2|1|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0";
// Trade type 1 with 120000 in the eighth field, which the popup must show as the alarm price
// "120,000".
const char16_t kHynix[] = u"8|20261215|000660|SK하이닉스|0|1|0|120000|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0";

// Runs `act` on the popup of type T once it is shown (the view opens it modally).
template <class T>
void WhenShown(std::function<void(T&)> act)
{
    // Must be armed before the command that opens the popup: the modal call does not return until
    // the popup closes, so the action has to run from a timer inside the popup's own loop. If no
    // such popup appears, the action never runs; a test that depends on it needs its own check,
    // like `shown` below.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* popup = dynamic_cast<T*>(w); popup && popup->isVisible()) {
                // Stopped before the action, because the action may run a nested loop through
                // Message() and the timer would then start it a second time. deleteLater() keeps
                // the timer from being destroyed inside its own handler.
                timer->stop();
                timer->deleteLater();
                act(*popup);
                // Leaves the loop at once: the action may have closed windows, so the remaining
                // pointers in this list can no longer be relied on.
                return;
            }
    });
    timer->start();
}

TEST(PracticeForm, PacketsAndRules)
{
    EXPECT_EQ(practice::SettingsPacket(70000).GetText(),
              u"<PKT><GBN>1007</GBN><IDX>1</IDX><TIT>Quick Lesson Mode 환경</TIT><WW>510</WW><HH>470</HH>"
              u"<GAMEMONEY>70000</GAMEMONEY></PKT>");
    // The entry counts in units of 10,000 won, so 500 gives 5,000,000. The largest 64-bit value is
    // 9,223,372,036,854,775,807, so 922,337,203,685,477 still fits after multiplying and the next
    // number does not. Empty or non-numeric text means 0, which differs from nullopt, the refusal.
    struct Money {
        const char16_t* entry;
        std::optional<std::int64_t> won;
    } money[] = {
        {u"500", 5'000'000},
        {u"", 0},
        {u"1,000", 10'000'000},
        {u"abc", 0},
        {u"922,337,203,685,477", 9'223'372'036'854'770'000},
        // Amounts that would overflow counted in won: refused, never wrapped.
        {u"922,337,203,685,478", std::nullopt},
        {u"99999999999999999999999", std::nullopt},
        {u"-99999999999999999999999", std::nullopt},
    };
    for (const Money& m : money)
        EXPECT_EQ(practice::GameMoneyOfEntry(m.entry), m.won) << QString::fromStdU16String(m.entry).toStdString();

    // The expected tails fix the tag order as well as the values. With a SEQ present, PROC turns
    // from 1 into 2 and moves behind SEQ. A price loses its comma ("12,500" becomes 12500) and is
    // written for type 1; for type 0 a BUYPRC already in the packet is taken out, even though a
    // price was entered.
    struct Confirm {
        const char* what;
        const char16_t* start;  // tags after the registration's own
        int type;
        const char16_t* price;
        bool autoRemove;
        const char16_t* tail;  // the packet's tags after SHCODE..UPLMTPRICE, or null: refused
    } cases[] = {
        {"a new stock left to the mode", u"<PROC>1</PROC>", 0, u"", false,
         u"<PROC>1</PROC><MMTP>0</MMTP><AUTOREM>0</AUTOREM>"},
        {"a registered stock is changed", u"<PROC>1</PROC><SEQ>7</SEQ>", 2, u"", true,
         u"<SEQ>7</SEQ><PROC>2</PROC><MMTP>2</MMTP><AUTOREM>1</AUTOREM>"},
        {"an alarm trade with its price", u"<PROC>1</PROC>", 1, u"12,500", false,
         u"<PROC>1</PROC><MMTP>1</MMTP><BUYPRC>12500</BUYPRC><AUTOREM>0</AUTOREM>"},
        {"an alarm trade without price", u"<PROC>1</PROC>", 1, u"", false, nullptr},
        {"an alarm trade at price 0", u"<PROC>1</PROC>", 1, u"0", false, nullptr},
        {"BUYPRC only for the alarm type", u"<PROC>1</PROC><BUYPRC>9</BUYPRC>", 0, u"12500", false,
         u"<PROC>1</PROC><MMTP>0</MMTP><AUTOREM>0</AUTOREM>"},
    };
    const ov::Packet master(
        u"<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET><ETFGUBUN>0</ETFGUBUN>"
        u"<UPLMTPRICE>93600</UPLMTPRICE><JNILVOL>5</JNILVOL></PKT>");
    const std::u16string head =
        u"<PKT><GBN>1007</GBN><IDX>2</IDX><TIT>Quick Lesson Mode 등록</TIT><WW>510</WW><HH>470</HH>"
        u"<SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET><ETFGUBUN>0</ETFGUBUN>"
        u"<UPLMTPRICE>93600</UPLMTPRICE>";
    EXPECT_EQ(practice::RegistrationPacket(master).GetText(), head + u"</PKT>");
    for (const Confirm& c : cases) {
        ov::Packet p(head + c.start + u"</PKT>");
        // ConfirmRegistration edits the packet in place, so this copy shows that a refusal leaves
        // it untouched and the same packet can be confirmed again with a price.
        const ov::Packet before = p;
        const auto refusal = practice::ConfirmRegistration(p, c.type, c.price, c.autoRemove);
        if (!c.tail) {
            // ASSERT rather than EXPECT, since the next line dereferences the refusal.
            ASSERT_TRUE(refusal) << c.what;
            EXPECT_EQ(refusal->message + u"|" + refusal->title, u"알람가를 입력하세요|Quick Ledger Mode") << c.what;
            EXPECT_EQ(p, before) << c.what;
            continue;
        }
        EXPECT_FALSE(refusal) << c.what;
        EXPECT_EQ(p.GetText(), head + c.tail + u"</PKT>") << c.what;
    }
}

// The order of the members matters: mainView is built first because the link takes its handle.
class PracticeWindows : public ::testing::Test {
protected:
    PracticeViewDouble mainView;
    PracticeLinkDouble link{mainView.handle()};
};

TEST_F(PracticeWindows, GameMoneyOf500SendsFiveMillionAndTheRegisterCommandAsksForItFirst)
{
    ovp::test::Offscreen<COV3ChildView> view(link, nullptr);
    EXPECT_EQ(link.listRequests, 0) << "the frame asks for the list, not the view";
    // 종목추가 without game money: the message, then the game-money popup; cancelled, nothing goes.
    WhenShown<COV3PopConfig>([&](COV3PopConfig& popup) {
        // Checked while the popup is open, which proves that the message came before it.
        EXPECT_EQ(link.messages, (std::vector<std::u16string>{u"QLM 의 환경설정부터 해 주세요|Quick Lesson Mode"}));
        EXPECT_TRUE(popup.Edit()->text().isEmpty()) << "the edit starts empty";
        popup.Command(COV3PopConfig::kCancelId);
    });
    // Returns after the popup has closed, so the check below sees the final state.
    view->OnCommand(COV3ChildView::kAddId);
    EXPECT_TRUE(link.sent.empty());

    WhenShown<COV3PopConfig>([&](COV3PopConfig& popup) {
        SaveShot(popup.grab().toImage(), "practice-game-money");
        // An amount too large to count in won: told, and the popup stays for another entry.
        popup.Edit()->setText(QStringLiteral("99999999999999999999"));
        popup.Command(COV3PopConfig::kOkId);
        EXPECT_TRUE(popup.isVisible());
        EXPECT_TRUE(link.sent.empty());
        popup.Edit()->setText(QStringLiteral("500"));
        popup.Command(COV3PopConfig::kOkId);
    });
    view->OnCommand(COV3ChildView::kSettingsId);
    // Stops the test here if nothing was sent, as the next line indexes the vector.
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0], u"<PKT><GBN>1007</GBN><IDX>1</IDX><TIT>Quick Lesson Mode 환경</TIT><WW>510</WW>"
                            u"<HH>470</HH><GAMEMONEY>5000000</GAMEMONEY></PKT>");
    EXPECT_EQ(link.messages.back(), u"설정액이 너무 큽니다. 다시 입력하세요.|Quick Lesson Mode 환경");
}

TEST_F(PracticeWindows, ARegisteredStockIsChangedWithItsSeqAndDeletedAfterTheQuestion)
{
    // Set before the view is built: it fills its rows on construction, and the row count is
    // checked with no list answer in between.
    link.registrations = {Registration(kSamsung), Registration(kHynix)};
    link.gameMoney = 5'000'000;
    ovp::test::Offscreen<COV3ChildView> view(link, nullptr);
    ASSERT_EQ(view->List().Model().Rows().size(), 2u);
    // Posts the edit request instead of calling the view, so nothing happens until ServeUntil runs
    // the message loop. The message object goes along with the post.
    auto editRow = [&](std::size_t row) {
        auto m = std::make_unique<ov::grid::GridMessage>();
        m->record = view->List().Model().Rows()[row];
        ovp::Post<ov::grid::UmEditQlmStock>(view->handle(), 0, std::move(m));
    };

    // The row's "@STG": the popup shows the stored choices; OK sends PROC 2 with the SEQ.
    bool shown = false;
    WhenShown<COV3PopSTG>([&](COV3PopSTG& popup) {
        shown = true;
        EXPECT_EQ(popup.TradeType()->currentIndex(), 2);
        EXPECT_TRUE(popup.AutoRemove()->GetCheck());
        EXPECT_TRUE(popup.Button(COV3PopSTG::kDeleteId)->isVisible());
        // Switching from type 2 to 0 makes the sent MMTP differ from the stored one, so the check
        // below cannot pass on old data.
        popup.SelectType(0);
        popup.Command(COV3PopSTG::kOkId);
    });
    editRow(0);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return link.sent.size() == 1; }, 5s));
    EXPECT_TRUE(shown);
    const ov::Packet changed(link.sent[0]);
    EXPECT_EQ(changed.GetTag("PROC"), u"2");
    EXPECT_EQ(changed.GetTag("SEQ"), u"7");
    EXPECT_EQ(changed.GetTag("MMTP"), u"0");
    // The default "none" tells a missing tag from an empty one.
    EXPECT_EQ(changed.GetTag("BUYPRC", u"none"), u"none");

    // "등록삭제": the question first; declined, the popup stays; confirmed, PROC 3.
    WhenShown<COV3PopSTG>([&](COV3PopSTG& popup) {
        EXPECT_EQ(popup.AlarmPrice()->text(), QStringLiteral("120,000"));
        SaveShot(popup.grab().toImage(), "practice-registration");
        // The same button is pressed twice with different answers. The question therefore appears
        // twice, which is why two equal messages are expected below, while a single packet goes
        // out.
        link.answer = 2;
        popup.Command(COV3PopSTG::kDeleteId);
        EXPECT_TRUE(popup.isVisible());
        link.answer = 1;
        popup.Command(COV3PopSTG::kDeleteId);
    });
    editRow(1);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return link.sent.size() == 2; }, 5s));
    EXPECT_EQ(link.messages, (std::vector<std::u16string>(
                                 2, u"SK하이닉스의 QLM 등록을 삭제하시겠습니까?|Quick Ledger Mode 종목 삭제확인")));
    const ov::Packet deleted(link.sent[1]);
    EXPECT_EQ(deleted.GetTag("PROC"), u"3");
    EXPECT_EQ(deleted.GetTag("SEQ"), u"8");
    EXPECT_EQ(deleted.GetTag("SHCODE"), u"000660");
}

TEST_F(PracticeWindows, ANewAlarmTradeIsRefusedWithoutPriceAndAnUnknownStockOpensNothing)
{
    // With game money set, the add command goes straight to the registration popup instead of
    // asking for the settings first.
    link.gameMoney = 5'000'000;
    link.current = u"005930";
    ovp::test::Offscreen<COV3ChildView> view(link, nullptr);
    WhenShown<COV3PopSTG>([&](COV3PopSTG& popup) {
        EXPECT_FALSE(popup.Button(COV3PopSTG::kDeleteId)->isVisible()) << "nothing to delete";
        // Without the delete button the other two each move 59 towards the middle: cancel from 71
        // to 130, OK from 319 to 260.
        EXPECT_EQ(popup.Button(COV3PopSTG::kCancelId)->x(), 71 + 59);
        EXPECT_EQ(popup.Button(COV3PopSTG::kOkId)->x(), 319 - 59);
        popup.SelectType(practice::kAlarmTrade);
        popup.Command(COV3PopSTG::kOkId);
        EXPECT_TRUE(popup.isVisible()) << "refused";
        popup.AlarmPrice()->setText(QStringLiteral("71,000"));
        popup.Command(COV3PopSTG::kOkId);
    });
    view->OnCommand(COV3ChildView::kAddId);
    EXPECT_EQ(link.messages, (std::vector<std::u16string>{u"알람가를 입력하세요|Quick Ledger Mode"}));
    ASSERT_EQ(link.sent.size(), 1u);
    const ov::Packet added(link.sent[0]);
    EXPECT_EQ(added.GetTag("PROC"), u"1");
    EXPECT_EQ(added.GetTag("SEQ", u"none"), u"none");
    EXPECT_EQ(added.GetTag("BUYPRC"), u"71000");
    EXPECT_EQ(added.GetTag("ETFGUBUN"), u"0");

    // The link has no master record for this code, nor for the empty one passed to EditStock. No
    // popup action is armed, and the count of sent packets must stay at 1.
    link.current = u"999999";
    view->OnCommand(COV3ChildView::kAddId);
    view->EditStock(u"");
    EXPECT_EQ(link.sent.size(), 1u) << "a stock missing from the master opens no popup";
}

// A stock just registered has no quote in the engine's first answer: while the window is open the
// list is asked again, so its 현재가 comes and the others move on.
TEST_F(PracticeWindows, WhileOpenTheListIsAskedAgain)
{
    auto* frame = COV3Frame::Open(link);
    EXPECT_EQ(link.listRequests, 1);
    // The first request was made inside Open(); the second has to come while the loop runs. The
    // test uses "at least 2" because more than one may arrive before the condition is looked at.
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return link.listRequests >= 2; }, 10s));
    frame->close();
}

TEST_F(PracticeWindows, TheFrameRebuildsTheRowsFromCopiesAndTellsTheViewWhenClosed)
{
    link.registrations = {Registration(kSamsung)};
    auto* frame = COV3Frame::Open(link);
    EXPECT_EQ(link.listRequests, 1) << "the frame asks the engine for its list when it opens";
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("오르반트레이더3 QLM - Quick Lesson Mode"));
    // A copy of the vector, unlike the reference taken below: it holds on to the old row through
    // the rebuild.
    const auto before = frame->View().List().Model().Rows();
    ASSERT_EQ(before.size(), 1u);

    // The new stock is put first, so a rebuilt list shows in row 0, and the price is set before
    // the answer arrives because the rows are made at that moment.
    link.registrations = {Registration(kHynix), Registration(kSamsung)};
    link.registrations[0].quote.price = 118'500;
    // Only a registration list refreshes.
    frame->OnQLMResult(ov::Packet(u"<PKT><GBN>1007</GBN><IDX>1</IDX></PKT>"));
    EXPECT_EQ(frame->View().List().Model().Rows().size(), 1u);
    // Here the rebuild happens inside the call, so the rows can be read right after it. The
    // earlier answer with IDX 1 left the single row alone.
    frame->OnQLMResult(ov::Packet(u"<PKT><GBN>1007</GBN><IDX>4</IDX></PKT>"));
    const auto& rows = frame->View().List().Model().Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(ov::grid::RowCode(*rows[0], ov::grid::kKindPractice), u"000660");
    EXPECT_EQ(ov::grid::RowCode(*before[0], ov::grid::kKindPractice), u"005930")
        << "a row handed out before the rebuild stays whole";
    link.registrations.clear();  // the link's list is replaced again: the rows are copies
    EXPECT_EQ(std::get<ov::grid::AccountRow>(*rows[0]).quote.price, 118'500);
    frame->resize(COV3Frame::kClientWidth + 8, COV3Frame::kClientHeight + 8);
    // The condition never holds, so this simply serves events for 50 ms and lets the resize and
    // its repaint happen before the picture is taken.
    ovp::test::ServeUntil([] { return false; }, 50ms);
    SaveShot(frame->grab().toImage(), "practice-frame");

    frame->close();
    // Checked without serving the loop again, so the notice has to reach the main view during
    // close() itself, and exactly once.
    EXPECT_EQ(mainView.closed, 1);
}

}  // namespace
}  // namespace ovui::training
