// The training's log grid drawn offscreen: each log text in its row's colour, the date and time
// in black, and nothing without bound rows.
#include <gtest/gtest.h>

#include <vector>

#include "common/link/PacketKinds.h"
#include "platform/testing/OffscreenWindow.h"
#include "stand-ins/OVZone/CBaseWnd.h"
#include "ui/training/CTrainingLogGridObj.h"
#include "ui/training/TrainingRules.h"

namespace ovui::training {
namespace {

using ovp::test::Offscreen;

// Hosts the grid as a zone of a bare window. The grid is a member and the zone list gets its
// address, so the host must stay where it was built.
class LogHost : public ovzone::CBaseWnd {
public:
    LogHost()
    {
        resize(600, 200);
        ResetZone(QRect(0, 0, 600, 200));
        grid.Create(QRect(0, 0, 600, 200), this);
        // The widths before the log column add up to 3 + 90 + 90 = 183, the offset at which the
        // test cuts out the log cell; changing a width here means changing it there.
        grid.AddCol(QStringLiteral("-"), 3, "MARGIN");
        grid.AddCol(QStringLiteral("날짜"), 90, "YMD");
        grid.AddCol(QStringLiteral("시간"), 90, "HMS");
        grid.AddCol(QStringLiteral("로그"), 400, "LOG");
        zones.push_back(&grid);
    }
    CTrainingLogGridObj grid;
};

struct Inks {
    int red = 0, dark = 0;
};

// Counts pixels inside the cell and leaves out its outermost ring, so border lines do not count as
// text. A cell 20 high is scanned over 18 rows.
Inks Count(const QImage& shot, const QRect& cell)
{
    Inks i;
    for (int y = cell.top() + 1; y < cell.bottom(); ++y)
        for (int x = cell.left() + 1; x < cell.right(); ++x) {
            const QColor px = shot.pixelColor(x, y);
            // Each comparison adds 0 or 1. The thresholds leave a gap, so a pale edge pixel such
            // as (200, 100, 100) counts neither as red nor as dark.
            i.red += px.red() > 150 && px.green() < 90 && px.blue() < 90;
            i.dark += px.red() < 90 && px.green() < 90 && px.blue() < 90;
        }
    return i;
}

TEST(TrainingLogGrid, EachLogTextInItsRowsColourTheRestInBlack)
{
    Offscreen<LogHost> host;
    const QImage empty = host.Grab();  // no rows bound: the header only
    std::vector<ov::Packet> rows;
    ov::Packet row(ov::kind::kPlain);
    row.AddTag("LOG", u"매도 완료 세금 : 30,951");
    row.AddTag("YMD", LogDateText(20240105));
    row.AddTag("HMS", LogTimeText(90300));
    // The colour value keeps red in its low byte, so 255 is pure red; read as a QRgb it would be
    // blue.
    row.AddTagInt64("RGB", 255);
    rows.push_back(row);
    host->grid.SetList(&rows);
    const QImage shot = host.Grab();
    const QRect body = host->grid.RowsRect();
    const Inks date = Count(shot, QRect(body.left() + 3, body.top(), 90, 20));
    const Inks log = Count(shot, QRect(body.left() + 183, body.top(), 400, 20));
    EXPECT_GT(date.dark, 0);
    EXPECT_EQ(date.red, 0);
    EXPECT_GT(log.red, 0);
    EXPECT_EQ(log.dark, 0);
    EXPECT_EQ(Count(empty, QRect(body.left() + 183, body.top(), 400, 20)).red, 0);
}

}  // namespace
}  // namespace ovui::training
