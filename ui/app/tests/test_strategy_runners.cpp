// The strategy popups' runners as the program installs them, in this process (offscreen): each
// runs its own popup over the view on the caller's packet with the user's settings, answers what
// the popup answered, and a popup that cannot open answers 2 at once with the view enabled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>

#include "platform/testing/OffscreenWindow.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/tests/AppInProcess.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/popups/StrategyPopup.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;

StrategyPopup* OpenPopup()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* popup = dynamic_cast<StrategyPopup*>(w); popup && popup->isVisible())
            return popup;
    return nullptr;
}

TEST(StrategyRunners, EachRunsItsPopupOverTheViewWithTheSettings)
{
    const fs::path folder = test::AppFolder("ui-app-strategy-runners-tmp");
    std::unique_ptr<COV2App> app(test::StartApp(folder));
    ASSERT_TRUE(app);
    CChildView& view = app->MainFrame()->View();
    app->Settings().SetTag("WON", u"1000000");
    WindowSeams& seams = app->Seams();

    // No price anywhere (no BPRC, no CPRC, no quote in the book): 2 at once, the view enabled.
    ov::Packet none(u"<PKT><GBN>1006</GBN><IDX>6</IDX><PROC>1</PROC><SHCODE>005930</SHCODE></PKT>");
    EXPECT_EQ(seams.Run(PopupKind::AutoTrade, none, &view), 2);
    EXPECT_TRUE(view.isEnabled());
    EXPECT_EQ(OpenPopup(), nullptr);

    struct Case {
        PopupKind kind;
        std::u16string packet;
        int button;  // OK or cancel
        int result;
        std::u16string title;
        std::u16string qty;
    };
    const Case cases[] = {
        {PopupKind::AutoTrade, u"<IDX>6</IDX><PROC>1</PROC><SHCODE>005930</SHCODE><BPRC>10000</BPRC><MARKET>1</MARKET>",
         120, 1, u"자동매매설정", u"100"},
        {PopupKind::ClosingTrade, u"<IDX>7</IDX><PROC>1</PROC><SHCODE>005930</SHCODE><UPLMTPRICE>12500</UPLMTPRICE>",
         120, 1, u"종가매매설정", u"80"},
        {PopupKind::Strategy, u"<IDX>5</IDX><PROC>1</PROC><SHCODE>005930</SHCODE><BPRC>10000</BPRC><QTY>3</QTY>", 117,
         2, u"매매전략설정", u"3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(WindowSeams::ClassName(c.kind)));
        ov::Packet p(u"<PKT><GBN>1006</GBN>" + c.packet + u"</PKT>");
        bool overView = false;
        QTimer::singleShot(0, [&] {
            StrategyPopup* popup = OpenPopup();
            ASSERT_NE(popup, nullptr);
            overView = !view.isEnabled();
            popup->Command(c.button);
            if (OpenPopup())
                popup->EndCancel();
        });
        EXPECT_EQ(seams.Run(c.kind, p, &view), c.result);
        EXPECT_TRUE(overView);
        EXPECT_TRUE(view.isEnabled());
        EXPECT_EQ(p.GetTag("TIT"), c.title);
        EXPECT_EQ(p.GetTag("QTY"), c.qty);
    }
    app.reset();
    fs::remove_all(folder);
}

}  // namespace
}  // namespace ovui
