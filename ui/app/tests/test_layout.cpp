// The main view's layout table at its breakpoints: compact below a client height of 830, the
// order book's bottom made even, the splitter's ratio (unset counts as 0.5), narrow windows.
#include <gtest/gtest.h>

#include "ui/app/CChildView/ViewLayout.h"

namespace ovui {
namespace {

TEST(ViewLayout, TheTableAtTheBreakpoints)
{
    struct Case {
        int w, h;
        double ratio;
        bool compact;
        int bookBottom, entryBottom, listBottom;
    };
    const Case cases[] = {
        {1274, 920, 0.577, false, 895, 462, 480},  // the frame's own size: trunc(833 x 0.577)
        {1274, 830, 0.577, false, 895, 462, 428},  // 830 - 30 = 800: not compact
        {1274, 829, 0.577, true, 798, 402, 428},   // 799 made even
        {1274, 828, 0.5, true, 798, 402, 370},    {1274, 829, 0.0, true, 798, 402, 371},   // unset ratio: half
        {1274, 829, -1.0, true, 798, 402, 371},   {954, 718, 0.577, true, 688, 402, 364},  // a 1,024 x 768 screen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " ratio " << c.ratio);
        const ViewLayout l = ComputeViewLayout(c.w, c.h, c.ratio);
        EXPECT_EQ(l.compact, c.compact);
        EXPECT_EQ(l.orderBook, (ViewRect{0, 62, 349, c.bookBottom}));
        EXPECT_EQ(l.orderEntry, (ViewRect{352, 62, 632, c.entryBottom}));
        EXPECT_EQ(l.chart, (ViewRect{352, c.entryBottom, 632, c.entryBottom + 200}));
        EXPECT_EQ(l.material, (ViewRect{352, c.entryBottom + 200, 632, c.h - 25}));
        EXPECT_EQ(l.stockList, (ViewRect{635, 62, c.w, c.listBottom}));
        EXPECT_EQ(l.balance, (ViewRect{635, c.listBottom + 3, c.w, c.h - 25}));
        EXPECT_EQ(l.splitter, (ViewRect{635, c.listBottom, c.w, c.listBottom + 3}));
        EXPECT_EQ(l.splitterRange, (ViewRect{635, 62, c.w, c.h - 25}));
        EXPECT_EQ(l.stockButtons, (ViewRect{0, c.bookBottom, 349, c.h - 25}));
        EXPECT_EQ(l.index, (ViewRect{0, c.h - 25, 349, c.h}));
        EXPECT_EQ(l.logStrip, (ViewRect{349, c.h - 25, std::min(859, c.w), c.h}));
        EXPECT_EQ(l.categoryMenu, (ViewRect{667, 32, c.w - 50, 55}));
        EXPECT_EQ(l.sizeGrip, (ViewRect{c.w - 14, c.h - 14, c.w, c.h}));
        EXPECT_EQ(l.caption, (ViewRect{0, 0, c.w, 25}));
        EXPECT_EQ(l.statusBand, (ViewRect{0, c.h - 25, c.w, c.h}));
    }
}

TEST(ViewLayout, ALogStripNeverPassesANarrowWindow)
{
    EXPECT_EQ(ComputeViewLayout(800, 700, 0.5).logStrip, (ViewRect{349, 675, 800, 700}));
}

}  // namespace
}  // namespace ovui
