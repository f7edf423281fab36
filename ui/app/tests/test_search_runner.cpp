// The stock search as the program installs it, in this process (offscreen): the buy panel's
// search button opens it over the panel on the data hub's stocks, and the stock the user picks
// by name becomes the order entry's stock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>

#include "common/link/WindowMessages.h"
#include "common/ui/COVEdit.h"
#include "platform/testing/OffscreenWindow.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/tests/AppInProcess.h"
#include "ui/popups/CPopSch.h"
#include "ui/trading/COrderBuy.h"
#include "ui/trading/COrderWnd.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;

CPopSch* OpenSearch()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* popup = dynamic_cast<CPopSch*>(w); popup && popup->isVisible())
            return popup;
    return nullptr;
}

TEST(SearchRunner, TheBuyPanelsSearchMakesTheChosenStockTheOrderEntrysStock)
{
    const fs::path folder = test::AppFolder("ui-app-search-runner-tmp");
    std::unique_ptr<COV2App> app(test::StartApp(folder));
    ASSERT_TRUE(app);
    test::LoadMaster(*app, "<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET></PKT>\n"
                           "<PKT><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME><MARKET>1</MARKET></PKT>\n"
                           "<PKT><SHCODE>293490</SHCODE><HNAME>카카오게임즈</HNAME><MARKET>2</MARKET></PKT>\n");
    CChildView& view = app->MainFrame()->View();
    auto* entry = dynamic_cast<COrderWnd*>(view.PaneWidget(CChildView::Pane::OrderEntry));
    ASSERT_NE(entry, nullptr);
    COrderBuy* buy = entry->Buy();

    struct Case {
        QString typed;
        std::u16string code;
    };
    for (const Case& c : {Case{QStringLiteral("카카"), u"293490"}, Case{QStringLiteral("SK"), u"000660"}}) {
        SCOPED_TRACE(c.typed.toStdString());
        // The popup runs its own loop inside the panel's handler: a timer in that loop drives it
        // once its list is filled, as a user would type.
        bool overPanel = false;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            CPopSch* popup = OpenSearch();
            if (!popup || popup->List()->rowCount() != 3)
                return;
            driver.stop();
            overPanel = !buy->isEnabled();
            popup->NameEdit()->setText(c.typed);
            QKeyEvent typed(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, c.typed.right(1));
            QCoreApplication::sendEvent(popup->NameEdit(), &typed);
            QKeyEvent enter(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(popup->NameEdit(), &enter);
        });
        driver.start(10);
        ovp::PostMessage(buy->handle(), ov::link::UM_OPEN_STOCK_SEARCH, 0, 0);
        EXPECT_TRUE(ovp::test::ServeUntil([&] { return buy->GetCode() == c.code; }));
        EXPECT_TRUE(overPanel);
        EXPECT_EQ(OpenSearch(), nullptr);
        EXPECT_TRUE(buy->isEnabled());
    }
    app.reset();
    fs::remove_all(folder);
}

}  // namespace
}  // namespace ovui
