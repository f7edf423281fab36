// The window-object library: logical <-> device mapping as the window is resized, a button zone's
// click reaching its parent as UM_ZONE_BUTTON, and the grid zone's rows, scrolling and selection.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <QApplication>
#include <QMouseEvent>

#include "platform/testing/OffscreenWindow.h"
#include "stand-ins/OVZone/CBaseWnd.h"
#include "stand-ins/OVZone/CButtonObj.h"
#include "stand-ins/OVZone/CGridObj.h"

namespace ovzone {
namespace {

using ovp::test::Offscreen;
using ovp::test::ServeFor;
using ovp::test::ServeUntil;

constexpr QRect kArea(0, 0, 400, 300);

// A host laid out once at 400 x 300 that keeps the button ids it is told about.
class Host : public CBaseWnd {
public:
    Host()
    {
        resize(kArea.size());
        ResetZone(kArea);
        button.Create(QRect(40, 50, 100, 30), this, 77, QStringLiteral("시작"));
        zones.push_back(&button);
        grid.Create(QRect(200, 20, 180, 22 + 3 * 20 + 10), this);
        grid.AddCol(QStringLiteral("종목"), 100, "HNAME");
        grid.AddCol(QStringLiteral("일수"), 66, "DAYS", GRID_COLTP_NUMBER);
        zones.push_back(&grid);
    }
    CButtonObj button;
    CGridObj grid;
    std::vector<WPARAM> clicks;

protected:
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == UM_ZONE_BUTTON)
            clicks.push_back(wParam);
        return CBaseWnd::DefWindowProc(msg, wParam, lParam);
    }
};

TEST(ZoneMapping, LogicalPointsSurviveTheRoundTripAtEverySize)
{
    const QSize sizes[] = {{400, 300}, {800, 600}, {1087, 700}, {300, 200}, {237, 173}, {1600, 310}};
    Offscreen<Host> host;
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        host->resize(size);
        // The area's far corner lands on the window's far corner; its origin on the origin.
        EXPECT_EQ(host->LPtoDP(QPoint(400, 300)), QPoint(size.width(), size.height()));
        EXPECT_EQ(host->LPtoDP(QPoint(0, 0)), QPoint(0, 0));
        // Shrunk, a logical unit is less than a pixel: the round trip may move by the pixel's share.
        const int slackX = static_cast<int>(std::floor(0.5 * 400 / size.width() + 0.5));
        const int slackY = static_cast<int>(std::floor(0.5 * 300 / size.height() + 0.5));
        for (int x = 0; x <= 400; x += 7)
            for (int y = 0; y <= 300; y += 11) {
                const QPoint back = host->DPtoLP(host->LPtoDP(QPoint(x, y)));
                ASSERT_LE(std::abs(back.x() - x), slackX) << x << "," << y;
                ASSERT_LE(std::abs(back.y() - y), slackY) << x << "," << y;
            }
        // A zone's device rectangle maps back onto the zone, and its centre hits it.
        const QRect zone(40, 50, 100, 30);
        const QRect device = host->LPtoDP(zone);
        EXPECT_TRUE(zone.contains(host->DPtoLP(device.center())));
        if (size.width() >= 400 && size.height() >= 300) {
            EXPECT_EQ(host->DPtoLP(device), zone);
        }
    }
}

TEST(ZoneMapping, TheAreaIsSetOnceAndTheMappingIsTheIdentityBeforeIt)
{
    Offscreen<CBaseWnd> bare;
    bare->resize(200, 100);
    EXPECT_EQ(bare->DPtoLP(QPoint(33, 44)), QPoint(33, 44));
    bare->ResetZone(QRect(0, 0, 100, 50));
    bare->ResetZone(QRect(0, 0, 999, 999));
    EXPECT_EQ(bare->Area(), QRect(0, 0, 100, 50));
    EXPECT_EQ(bare->DPtoLP(QPoint(200, 100)), QPoint(100, 50));
}

TEST(ButtonZone, AClickPostsItsIdToTheParent)
{
    struct Case {
        const char* name;
        QPoint press, release;  // logical
        bool enabled;
        bool posted;
    } cases[] = {
        {"press and release on it", {90, 65}, {95, 70}, true, true},
        {"released outside", {90, 65}, {300, 250}, true, false},
        {"pressed outside, released on it", {300, 250}, {90, 65}, true, false},
        {"disabled", {90, 65}, {90, 65}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offscreen<Host> host;
        host->resize(800, 450);  // scaled: the points travel in device pixels
        host->button.enabled = c.enabled;
        host.Send(WM_LBUTTONDOWN, 0, PointToLParam(host->LPtoDP(c.press)));
        host.Send(WM_LBUTTONUP, 0, PointToLParam(host->LPtoDP(c.release)));
        ServeFor(std::chrono::milliseconds(20));
        EXPECT_EQ(host->clicks, c.posted ? std::vector<WPARAM>{77} : std::vector<WPARAM>{});
    }
}

TEST(ButtonZone, TheMouseOnTheWindowReachesTheButton)
{
    Offscreen<Host> host;
    host->resize(600, 600);
    const QPointF at = host->LPtoDP(QRect(40, 50, 100, 30)).center();
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, host->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(host.get(), &e);
    }
    EXPECT_TRUE(ServeUntil([&] { return !host->clicks.empty(); }));
    EXPECT_EQ(host->clicks, std::vector<WPARAM>{77});
    // Its face is drawn where the zone maps to.
    const QImage shot = host.Grab();
    EXPECT_EQ(shot.pixelColor(at.toPoint() + QPoint(0, 8)), host->button.colors[0]);
}

TEST(GridZone, RowsScrollAndSelectWithinTheBoundList)
{
    Offscreen<Host> host;
    std::vector<ov::Packet> rows;
    for (int i = 0; i < 10; ++i) {
        ov::Packet p(ov::kind::kPlain);
        p.AddTag("HNAME", u"종목" + std::u16string(1, u'0' + i));
        p.AddTagInt64("DAYS", 1000 * (i + 1));
        rows.push_back(p);
    }
    CGridObj& grid = host->grid;
    EXPECT_EQ(grid.VisibleRows(), 3);
    grid.SetList(&rows);
    grid.ScrollEnd();
    EXPECT_EQ(grid.FirstRow(), 7);
    grid.OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(grid.FirstRow(), 7);  // already at the end
    grid.OnVScroll(SB_PAGEUP, 0);
    EXPECT_EQ(grid.FirstRow(), 4);
    grid.OnVScroll(SB_THUMBTRACK, 99);
    EXPECT_EQ(grid.FirstRow(), 7);
    // A click on the second shown row selects row 8; a click below the rows selects nothing more.
    const QRect body = grid.RowsRect();
    host.Send(WM_LBUTTONDOWN, 0, PointToLParam(host->LPtoDP(QPoint(body.left() + 5, body.top() + 25))));
    host.Send(WM_LBUTTONUP, 0, PointToLParam(host->LPtoDP(QPoint(body.left() + 5, body.top() + 25))));
    EXPECT_EQ(grid.selected, 8);
    EXPECT_EQ(CGridObj::CellText(rows[8], grid.Columns()[1]), QStringLiteral("9,000"));
    grid.SortByNumber("DAYS", false);
    EXPECT_EQ(rows.front().GetTagInt64("DAYS", 0), 10000);
    grid.SortByString("HNAME", true);
    EXPECT_EQ(rows.front().GetTag("HNAME"), u"종목0");
    grid.SetList(nullptr);
    EXPECT_EQ(grid.RowCount(), 0);
    host.Grab();  // draws with no list
}

}  // namespace
}  // namespace ovzone
