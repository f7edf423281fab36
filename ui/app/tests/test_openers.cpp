// The main view's openers in this process (offscreen), the program started as OV2 starts: PLAY
// opens the replay player on the order book's stock and the band menu's entry the training
// window; each opens once, comes back to the front (restored when minimised, the player with the
// book's stock of now) when asked again, and is forgotten once it closed. The practice window is
// opened by the band menu's other entry; a registration list of the engine rebuilds its rows.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>

#include "common/ui/ControlMessages.h"
#include "common/ui/grid/COVListCtrl.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/PaneFrame.h"
#include "ui/app/UiMessages.h"
#include "ui/app/tests/AppInProcess.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/training/COV3ChildView.h"
#include "ui/training/COV3Frame.h"
#include "ui/training/CPlayFrame.h"
#include "ui/training/CPlayerWnd.h"
#include "ui/training/CTrainingFrame.h"
#include "ui/training/CTrainingTopBar.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The order book as the openers read it: a state the test sets.
class BookDouble final : public PaneFrame, public OrderBookSlot {
public:
    BookDouble() : PaneFrame(QStringLiteral("호가"), "CHogaWnd", nullptr) { Set({}); }
    void OnPacket(const ov::Packet&) override {}
    void SetHolding(std::optional<CJanData>) override {}
    std::shared_ptr<const OrderBookState> State() const override { return state_; }
    void Set(OrderBookState s) { state_ = std::make_shared<const OrderBookState>(std::move(s)); }

private:
    std::shared_ptr<const OrderBookState> state_;
};

class Openers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = test::AppFolder("ui-app-openers-tmp");
        app = test::StartApp(folder, [](CChildView& view) {
            view.InstallPane(CChildView::Pane::OrderBook, std::make_unique<BookDouble>());
        });
        ASSERT_TRUE(app);
        test::LoadMaster(*app, "<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET></PKT>\n"
                               "<PKT><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME><MARKET>1</MARKET></PKT>\n");
        View().SetRelaySinkForTesting([](const ov::Packet& p) {
            relay.push_back(p.GetText());
            return true;
        });
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
        fs::remove_all(folder);
    }
    void SetUp() override { relay.clear(); }
    static CChildView& View() { return app->MainFrame()->View(); }
    static void ShowInBook(const char16_t* code)
    {
        OrderBookState s;
        s.code = code;
        dynamic_cast<BookDouble*>(View().PaneWidget(CChildView::Pane::OrderBook))->Set(std::move(s));
    }
    static void Play() { ovp::SendMessage(View().handle(), ov::WM_COMMAND, CChildView::kPlayer, 0); }
    // The user picks an entry of the band's menu.
    static void ChooseFromMenu(int entry)
    {
        View().Lists().menuRunner = [entry](const std::vector<ov::grid::MenuItem>&, QPoint) { return entry; };
        ovp::SendMessage(View().handle(), ov::WM_COMMAND, CChildView::kMenuButton, 0);
        View().Lists().menuRunner = {};
    }
    template <class T>
    static int CountShown()
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += dynamic_cast<T*>(w) && w->isVisible();
        return n;
    }

    static inline fs::path folder;
    static inline COV2App* app = nullptr;
    static inline std::vector<std::u16string> relay;
};

TEST_F(Openers, TheTrainingWindowOpensOnceComesBackAndIsForgottenWhenClosed)
{
    using training::CTrainingFrame;
    ChooseFromMenu(CChildView::kMenuTraining);
    ASSERT_TRUE(ovp::test::ServeUntil([] { return View().Windows().TrainingFrameWindow() != nullptr; }, 5s));
    auto* first = dynamic_cast<CTrainingFrame*>(View().Windows().TrainingFrameWindow());
    ASSERT_TRUE(first);
    EXPECT_EQ(CountShown<CTrainingFrame>(), 1);

    // Its requests leave on the program's relay way: the training window's start request once it
    // is laid out, then the top bar's random pick.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !relay.empty(); }, 5s));
    first->TopBar().OnCommand(training::CTrainingTopBar::kRandomId);
    EXPECT_EQ(relay, (std::vector<std::u16string>(2, u"<PKT><GBN>6501</GBN><TP>1</TP></PKT>")));

    // Asked again, minimised or behind: the same window, restored; never a second.
    struct Case {
        const char* what;
        bool minimise;
    };
    for (const Case c : {Case{"minimised", true}, Case{"open", false}}) {
        if (c.minimise)
            first->showMinimized();
        ovp::SendMessage(View().handle(), ov::link::UM_OPEN_TRAINING);
        EXPECT_EQ(View().Windows().TrainingFrameWindow(), first) << c.what;
        EXPECT_FALSE(first->isMinimized()) << c.what;
        EXPECT_EQ(CountShown<CTrainingFrame>(), 1) << c.what;
    }

    // Closed: forgotten, and the next one is a new window.
    QPointer<QWidget> closed = first;
    first->close();
    EXPECT_EQ(View().Windows().TrainingFrameWindow(), nullptr);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return closed.isNull(); }, 5s));
    ovp::SendMessage(View().handle(), ov::link::UM_OPEN_TRAINING);
    ASSERT_TRUE(View().Windows().TrainingFrameWindow());
    EXPECT_EQ(CountShown<CTrainingFrame>(), 1);
    View().Windows().TrainingFrameWindow()->close();
}

TEST_F(Openers, PlayOpensOnePlayerOnTheBooksStockAndBringsItBack)
{
    using training::CPlayFrame;
    ShowInBook(u"005930");
    Play();
    auto* first = dynamic_cast<CPlayFrame*>(View().Windows().ReplayPlayerWindow());
    ASSERT_TRUE(first);
    EXPECT_TRUE(View().Windows().IsOpen(OpenWindows::kPlayer));
    EXPECT_EQ(first->Player().Code(), u"005930");
    EXPECT_EQ(CountShown<CPlayFrame>(), 1);

    // Pressed again, minimised or behind: the same player, restored, on the book's stock of now.
    struct Case {
        const char* what;
        bool minimise;
        const char16_t* book;
    };
    for (const Case c : {Case{"minimised", true, u"000660"}, Case{"open", false, u"005930"}}) {
        ShowInBook(c.book);
        if (c.minimise)
            first->showMinimized();
        Play();
        EXPECT_EQ(View().Windows().ReplayPlayerWindow(), first) << c.what;
        EXPECT_FALSE(first->isMinimized()) << c.what;
        EXPECT_EQ(first->Player().Code(), c.book) << c.what;
        EXPECT_EQ(CountShown<CPlayFrame>(), 1) << c.what;
    }

    // Closed and at once opened again: the old one's close, posted, arrives after the new one
    // opened, and must not make the view forget the new one (the next PLAY would open a second).
    first->close();
    Play();
    auto* second = View().Windows().ReplayPlayerWindow();
    ASSERT_TRUE(second);
    ovp::test::ServeFor(100ms);
    EXPECT_EQ(View().Windows().ReplayPlayerWindow(), second);
    EXPECT_TRUE(View().Windows().IsOpen(OpenWindows::kPlayer));
    Play();
    EXPECT_EQ(CountShown<CPlayFrame>(), 1);

    // Closed: forgotten.
    second->close();
    ovp::test::ServeFor(100ms);
    EXPECT_EQ(View().Windows().ReplayPlayerWindow(), nullptr);
    EXPECT_FALSE(View().Windows().IsOpen(OpenWindows::kPlayer));
}

TEST_F(Openers, ThePracticeWindowOpensOnceOnlyRaisesFollowsTheListAndIsForgottenWhenClosed)
{
    using training::COV3Frame;
    ChooseFromMenu(CChildView::kMenuPractice);
    ASSERT_TRUE(ovp::test::ServeUntil([] { return View().Windows().PracticeFrameWindow() != nullptr; }, 5s));
    auto* first = dynamic_cast<COV3Frame*>(View().Windows().PracticeFrameWindow());
    ASSERT_TRUE(first);
    EXPECT_EQ(CountShown<COV3Frame>(), 1);

    for (const bool minimise : {true, false}) {
        if (minimise)
            first->showMinimized();
        ovp::SendMessage(View().handle(), ov::link::UM_OPEN_QLM);
        EXPECT_EQ(View().Windows().PracticeFrameWindow(), first);
        EXPECT_FALSE(first->isMinimized());
        EXPECT_EQ(CountShown<COV3Frame>(), 1);
    }

    // The engine's list (on the view's worker, as it comes): the link's registrations and game
    // money are replaced and the open window's rows rebuilt from them.
    View().ProcessPacket(ov::Packet(
        u"<PKT><GBN>1007</GBN><IDX>4</IDX><DATA>"
        u"3|20261215|005930|삼성전자|0|1|0|70000|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0\n"
        u"4|20261215|000660|SK하이닉스|0|0|0|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0\n</DATA>"
        u"<DATA1>093000|2|500|0.70|71500|||||||||||||||||||||005930\n</DATA1><GAMEMONEY>5000000</GAMEMONEY></PKT>"));
    EXPECT_EQ(app->Link().GetTotals().gameMoney, 5'000'000);
    const auto& rows = first->View().List().Model().Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::get<ov::grid::AccountRow>(*rows[0]).quote.price, 71500);
    EXPECT_EQ(app->Link().QlmRecords()[0].TradeType(), 1);
    EXPECT_EQ(app->Link().QlmRecords()[0].AlarmPrice(), 70000);

    QPointer<QWidget> closed = first;
    first->close();
    EXPECT_EQ(View().Windows().PracticeFrameWindow(), nullptr);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return closed.isNull(); }, 5s));
    // A list for a window that is gone reaches nobody.
    View().ProcessPacket(ov::Packet(u"<PKT><GBN>1007</GBN><IDX>4</IDX><DATA></DATA></PKT>"));
    ovp::SendMessage(View().handle(), ov::link::UM_OPEN_QLM);
    auto* second = dynamic_cast<COV3Frame*>(View().Windows().PracticeFrameWindow());
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->View().List().Model().Rows().empty());
    second->close();
}

}  // namespace
}  // namespace ovui
