// The label (gradient bands, redraws, blinking, links that open only web and mail addresses,
// the parent notice), the content scroller's arithmetic, and the layout windows: the splitter's
// drag limits and its one message, the title bar's buttons and icon, the guide line and the zone.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include "common/link/WindowMessages.h"
#include "common/ui/CBitButton.h"
#include "common/ui/CContentScroller.h"
#include "common/ui/CLabel.h"
#include "common/ui/CMyLine.h"
#include "common/ui/CMySplitter.h"
#include "common/ui/CMyTitleBar.h"
#include "common/ui/CMyZone.h"
#include "platform/clock/Clock.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/testing/RecordingUrlOpener.h"

namespace ov {
namespace {
using namespace std::chrono_literals;

// Saves the image as name plus ".png" in the folder the variable names, and does nothing when it
// is unset. The result of save is ignored, so a folder that cannot be written never fails a test.
void SaveLayoutShot(const QImage& image, const char* name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + ".png"));
}

// Sends the press and the release straight to the widget, with `at` in the widget's own
// coordinates. sendEvent is synchronous, so both handlers have run when this returns, and the
// events can live on the stack. The release passes Qt::NoButton as the held buttons, because Qt
// reports the state after the button went up.
void Click(QWidget& w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w.mapToGlobal(QPointF(at)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), w.mapToGlobal(QPointF(at)), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

// A parent that records what its children tell it.
class Parent : public ovp::WidgetWindow {
public:
    // Copies, in order of arrival. The tests compare counts here, so a notice from an earlier step
    // of the same test still counts.
    std::vector<NMHDR> notices;
    std::vector<std::pair<ovp::WPARAM, QRect>> splitterMoves;  // with the first pane at that moment
    // Null until a test sets it; meanwhile a splitter message is recorded with an empty QRect.
    class CMySplitter* splitter = nullptr;
    int closes = 0;

protected:
    // The handlers only record. The first pane is read inside the handler, which pins down that
    // the splitter has its new place before it tells the parent. Messages not listed go on to the
    // base class.
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        return ovp::MessageRouter(msg, w, l)
            .On<WmNotify>([this](ovp::WPARAM, const NMHDR& h) { notices.push_back(h); })
            .OnValue(link::UM_SPLITTER_MOVED,
                     [this](ovp::WPARAM wp, ovp::LPARAM) {
                         splitterMoves.emplace_back(wp, splitter ? splitter->GetFirstPaneRect() : QRect());
                     })
            .OnValue(ovp::WM_CLOSE, [this](ovp::WPARAM, ovp::LPARAM) { ++closes; })
            .Or([&] { return WidgetWindow::WindowProc(msg, w, l); });
    }
    // A flat, known colour, so that a pixel test can tell the bare parent from what a child paints
    // over it; the zone test computes its blend from it.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(201, 192, 172)); }
};

TEST(Label, GradientBandsFollowTheWidth)
{
    // There are at most 100 bands and none is narrower than a pixel: width 50 gives 50 bands of 1,
    // width 400 gives 100 bands of 4. Width 0 gives an empty list, which is why the colour and
    // edge checks below are guarded.
    struct Case {
        int width;
        std::size_t bands;
        int step;
    } cases[] = {{50, 50, 1}, {400, 100, 4}, {1, 1, 1}, {0, 0, 0}, {250, 100, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const auto bands = CLabel::GradientBands(QRect(10, 0, c.width, 20), QColor(0, 0, 0), QColor(200, 100, 50));
        ASSERT_EQ(bands.size(), c.bands);
        for (std::size_t i = 0; i < bands.size(); ++i)
            EXPECT_EQ(bands[i].first.left(), 10 + int(i) * c.step);
        if (!bands.empty()) {
            EXPECT_EQ(bands.front().second, QColor(0, 0, 0));
            // The last band takes what the whole-pixel step leaves over. For width 250 the step is
            // 2, so band 99 starts at 10 + 198 = 208 and must be 52 wide to end at 260.
            EXPECT_EQ(bands.back().first.left() + bands.back().first.width(), 10 + c.width)
                << "last band ends at the edge";
        }
    }
    // 8.8 fixed point: 100 bands from 0 to 200 step 512/256 = 2 per band.
    const auto bands = CLabel::GradientBands(QRect(0, 0, 400, 20), QColor(0, 0, 0), QColor(200, 100, 50));
    // Green steps 256/256 = 1 and blue 128/256 = 0.5 per band, so band 50 is (100, 50, 25). A step
    // kept in whole numbers would lose the blue half.
    EXPECT_EQ(bands[50].second, QColor(100, 50, 25));

    ovp::test::Offscreen<CLabel> label(QStringLiteral("그라데이션 라벨"));
    label->resize(400, 24);
    label->SetLabelBackColor(QColor(0, 0, 0), QColor(200, 100, 50), true).SetLabelTextColor(Qt::white);
    const QImage shot = label.Grab();
    // Band 50 covers x 200 to 203, so x 201 is inside it; y 22 is close to the bottom edge of the
    // 24-pixel label.
    EXPECT_EQ(shot.pixelColor(4 * 50 + 1, 22), QColor(100, 50, 25));
    // The end colour itself is not reached: x 399 is in band 99, which is 99 steps from the start,
    // giving 198, 99 and 49.5 cut to 49.
    EXPECT_EQ(shot.pixelColor(399, 22), QColor(198, 99, 49));
}

TEST(Label, RedrawsBlinksAndPaints)
{
    // Blinking is driven by this clock, so the test sets the phase with advance instead of
    // waiting. The inner block destroys the label before the clock is taken away again.
    ovp::ManualClock clock;
    ovp::SetClockForTesting(&clock);
    {
        ovp::test::Offscreen<CLabel> label(QStringLiteral("삼성전자 71,500"));
        label->resize(200, 24);
        label->SetLabelBackColor(QColor(255, 255, 255)).SetLabelTextColor(QColor(207, 0, 0)).SetBold(true);
        // Taken after the setup calls, so only the setters that follow are counted.
        const int before = label->Redraws();
        label->SetLabelText(QStringLiteral("삼성전자 71,500"));
        label->SetLabelTextColor(QColor(207, 0, 0));
        EXPECT_EQ(label->Redraws(), before) << "the same text or colour redraws nothing";
        label->SetLabelText(QStringLiteral("삼성전자 72,000"));
        EXPECT_EQ(label->Redraws(), before + 1);

        // Counts pixels near the text colour (207, 0, 0). The white background has a high red
        // value too, so the limit on green is what excludes it. Each call grabs the label afresh
        // and therefore sees the current blink phase.
        const auto redPixels = [&] {
            const QImage img = label.Grab();
            int n = 0;
            for (int x = 0; x < img.width(); ++x)
                for (int y = 0; y < img.height(); ++y)
                    n += img.pixelColor(x, y).red() > 150 && img.pixelColor(x, y).green() < 80;
            return n;
        };
        EXPECT_GT(redPixels(), 20);
        label->BlinkText(true);
        EXPECT_TRUE(label->BlinkTimerRunning());
        EXPECT_EQ(redPixels(), 0) << "the first blink phase hides the text";
        clock.advance(500ms);
        // Advancing the clock is not enough: the event loop has to run for the blink to take
        // effect before the next grab.
        ovp::test::ServeFor(20ms);
        EXPECT_GT(redPixels(), 20);
        // Half a second more should, by the same alternation, bring the hidden phase back.
        // Blinking is switched off there, so the last check shows that the text returns and is not
        // left in the phase it was in.
        clock.advance(500ms);
        ovp::test::ServeFor(20ms);
        label->BlinkText(false);
        EXPECT_FALSE(label->BlinkTimerRunning());
        EXPECT_EQ(label->BlinkKind(), 0);
        EXPECT_GT(redPixels(), 20) << "blinking off leaves the text visible";
    }
    ovp::SetClockForTesting(nullptr);

    // A sheet of the label's looks, for the eye.
    ovp::test::Offscreen<Parent> sheet;
    // The labels made below are children of the sheet, which deletes them; the plain `new` needs
    // no matching delete.
    sheet->resize(420, 150);
    auto* plain = new CLabel(QStringLiteral("기본 라벨 (왼쪽)"), sheet.get());
    plain->setGeometry(10, 10, 190, 22);
    auto* centred =
        new CLabel(QStringLiteral("가운데 정렬"), sheet.get(), {}, 0, CLabel::SS_CENTER | CLabel::SS_CENTERIMAGE);
    centred->setGeometry(210, 10, 200, 22);
    centred->SetLabelBackColor(QColor(64, 64, 64)).SetLabelTextColor(Qt::white);
    auto* gradient =
        new CLabel(QStringLiteral("오르반트레이더 그라데이션"), sheet.get(), {}, 0, CLabel::SS_CENTERIMAGE);
    gradient->setGeometry(10, 40, 400, 26);
    gradient->SetLabelBackColor(QColor(30, 40, 235), QColor(231, 17, 14), true)
        .SetLabelTextColor(Qt::white)
        .SetPointSize(12);
    auto* embossed = new CLabel(QStringLiteral("양각 글자"), sheet.get());
    embossed->setGeometry(10, 74, 190, 26);
    embossed->SetLabelBackColor(QColor(201, 192, 172)).SetEmbossed(true, true).SetPointSize(14).SetBold(true);
    auto* link = new CLabel(QStringLiteral("https://example.com/도움말"), sheet.get());
    link->setGeometry(210, 74, 200, 22);
    // The second argument of SetUrlLink chooses who acts on a click: false lets the label open the
    // address, true sends the parent a notice instead.
    link->SetTransparent(true).SetUnderline(true).SetLabelTextColor(QColor(0, 0, 184)).SetUrlLink(true, false);
    auto* rotated = new CLabel(QStringLiteral("회전"), sheet.get());
    rotated->setGeometry(10, 106, 80, 40);
    rotated->SetLabelBackColor(QColor(226, 226, 226)).SetAngle(20, true);
    // Qt does not show a child that is added to a parent already on screen, so each label is shown
    // explicitly before the grab.
    for (CLabel* l : sheet->findChildren<CLabel*>())
        l->show();
    const QImage shot = sheet.Grab();
    SaveLayoutShot(shot, "label_sheet");
    // One pixel inside the corner of the centred label at (210, 10), clear of its text.
    EXPECT_EQ(shot.pixelColor(211, 11), QColor(64, 64, 64));
    EXPECT_EQ(shot.pixelColor(10, 64), QColor(30, 40, 235)) << "the gradient starts blue";
}

TEST(Label, LinksOpenOnlyWebAndMailAddressesOrTellTheParent)
{
    // Stands in for the system's opener, so a click only records the address it would have opened.
    ovp::RecordingUrlOpener opener;
    ovp::SetUrlOpenerForTesting(&opener);
    ovp::test::Offscreen<Parent> parent;
    parent->resize(300, 100);
    // An empty target makes the label's own text the address; otherwise the target decides,
    // whatever the text says. The refused cases cover both routes: a file or script address as the
    // target, and a bare path as the text.
    struct Case {
        QString text;
        QString target;
        int mode;            // 1 web, 2 mail
        const char* opened;  // nullptr: nothing asked
    } cases[] = {
        {"도움말", "https://www.example.com/guide", 1, "https://www.example.com/guide"},
        {"http://www.example.com/a", "", 1, "http://www.example.com/a"},
        {"도움말", "file:///etc/passwd", 1, nullptr},
        {"/usr/bin/xterm", "", 1, nullptr},
        {"도움말", "javascript:alert(1)", 1, nullptr},
        {"help@example.com", "", 2, "mailto:help@example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + c.target.toStdString());
        // The opener keeps its requests across the cases, so each case compares with the count
        // before its own click.
        const std::size_t before = opener.requests().size();
        // On the stack although it has a parent: it is destroyed at the end of the pass, before
        // the parent, and Qt then removes it from the parent's children. The 7 is the control id
        // that comes back as idFrom in a notice.
        CLabel label(c.text, parent.get(), parent.handle(), 7);
        label.setGeometry(0, 0, 200, 20);
        label.show();
        label.SetLinkTarget(c.target);
        c.mode == 1 ? label.SetUrlLink(true, false) : label.SetMailtoLink(true, false);
        EXPECT_TRUE(label.StyleBits() & CLabel::SS_NOTIFY);
        Click(label, QPoint(5, 5));
        if (c.opened) {
            ASSERT_EQ(opener.requests().size(), before + 1);
            EXPECT_EQ(opener.requests().back().url, QString::fromUtf8(c.opened));
        } else {
            EXPECT_EQ(opener.requests().size(), before);
        }
    }
    // A label that notifies its parent opens nothing.
    CLabel label(QStringLiteral("https://www.example.com"), parent.get(), parent.handle(), 7);
    label.show();
    label.SetUrlLink(true, true);
    const std::size_t before = opener.requests().size();
    Click(label, QPoint(5, 5));
    EXPECT_EQ(opener.requests().size(), before);
    // The list is never cleared in this test, so a size of 1 also proves that the labels clicked
    // in the loop sent no notice.
    ASSERT_EQ(parent->notices.size(), 1u);
    EXPECT_EQ(parent->notices[0].code, CLabel::kLinkNotifyCode);
    EXPECT_EQ(parent->notices[0].idFrom, 7u);
    EXPECT_EQ(parent->notices[0].hwndFrom, label.handle());
    ovp::SetUrlOpenerForTesting(nullptr);
}

// A window for the scroller's arithmetic: its bars and the content moves it was asked for.
class FakeScrollWindow final : public ScrollWindow {
public:
    QSize area{300, 300};
    ScrollBarInfo h, v;
    // Offsets of the content, not of the scroll position: scrolling down gives a negative dy.
    std::vector<QPoint> moves;
    int lines = 3;
    bool pages = false;
    QSize AvailableArea() const override { return area; }
    ScrollBarInfo Bar(Qt::Orientation which) const override { return which == Qt::Horizontal ? h : v; }
    // Stores what the scroller sets, so Bar returns it on the next read as a real scroll bar
    // would.
    void SetBar(Qt::Orientation which, const ScrollBarInfo& info) override { (which == Qt::Horizontal ? h : v) = info; }
    void ScrollContent(int dx, int dy) override { moves.emplace_back(dx, dy); }
    int WheelLines() const override { return lines; }
    bool WheelScrollsPages() const override { return pages; }
};

TEST(ContentScroller, RangesPositionsAndMoves)
{
    FakeScrollWindow w;
    CContentScroller s;
    s.window = &w;
    s.contentWidth = 200;
    s.contentHeight = 1000;
    s.Update();
    EXPECT_EQ(w.v.min, 0);
    // The maximum is the last content row, not the last position. With a page of 300 the furthest
    // position is 999 - 300 + 1 = 700.
    EXPECT_EQ(w.v.max, 999);
    EXPECT_EQ(w.v.page, 300);
    // The content is 200 wide in an area of 300, so there is nothing to scroll sideways.
    EXPECT_EQ(w.h.max, 0) << "a bar that cannot scroll";
    EXPECT_TRUE(w.moves.empty());

    s.Scroll(Qt::Vertical, CContentScroller::SB_THUMBTRACK, 690);
    EXPECT_EQ(s.yPos, 690);
    w.moves.clear();
    // A line is 60 pixels, but only 10 are left between 690 and 700. The content moves by the
    // clamped distance; a full -60 would put it out of step with the bar.
    s.Scroll(Qt::Vertical, CContentScroller::SB_LINEDOWN);
    EXPECT_EQ(s.yPos, 700) << "the maximum position is content - page";
    EXPECT_EQ(w.moves, (std::vector<QPoint>{{0, -10}}));
    s.Scroll(Qt::Vertical, CContentScroller::SB_LINEDOWN);
    EXPECT_EQ(w.moves.size(), 1u) << "no move at the end";

    // One notch with three lines a notch is one line of 60 pixels; a page setting moves a page.
    w.moves.clear();
    EXPECT_EQ(s.Wheel(120), 1);
    EXPECT_EQ(s.yPos, 640);
    EXPECT_EQ(w.moves, (std::vector<QPoint>{{0, 60}}));
    w.lines = 6;
    // From 640 a single 60-pixel line already reaches the limit of 700, so a longer step ends
    // there too.
    s.Wheel(-120);
    EXPECT_EQ(s.yPos, 700);
    w.pages = true;
    // A page is the visible height: 700 - 300 = 400, and the page up below gives 100.
    s.Wheel(120);
    EXPECT_EQ(s.yPos, 400);
    s.Scroll(Qt::Vertical, CContentScroller::SB_PAGEUP);
    EXPECT_EQ(s.yPos, 100);
    s.Scroll(Qt::Vertical, CContentScroller::SB_LINEUP);
    // The first line up leads from 100 to 40, the second would pass 0 and is clamped.
    s.Scroll(Qt::Vertical, CContentScroller::SB_LINEUP);
    EXPECT_EQ(s.yPos, 0);
    // The end of a scroll action carries no movement of its own.
    s.Scroll(Qt::Vertical, CContentScroller::SB_ENDSCROLL);
    EXPECT_EQ(s.yPos, 0);

    // Enlarging the window from 300 to 600 at position 300 scales to 600, then clamps to 400.
    s.Scroll(Qt::Vertical, CContentScroller::SB_THUMBPOSITION, 300);
    w.area = QSize(300, 600);
    w.moves.clear();
    s.Update();
    EXPECT_EQ(s.yPos, 400);
    EXPECT_EQ(w.v.pos, 400);
    // Position 300 to 400 moves the content up by 100: one move for the net change, with no trace
    // of the intermediate 600.
    EXPECT_EQ(w.moves, (std::vector<QPoint>{{0, -100}}));

    // A window at least as large as its content: disabled bars, scrolled back to 0.
    w.area = QSize(300, 1200);
    w.moves.clear();
    s.Update();
    EXPECT_EQ(s.yPos, 0);
    EXPECT_EQ(w.v.max, 0);
    EXPECT_EQ(w.moves, (std::vector<QPoint>{{0, 400}}));
    EXPECT_EQ(s.Wheel(120), 0) << "the wheel does nothing without a range";

    // Reset scrolls back only bars with a page, content and a position.
    w.area = QSize(300, 300);
    // Restores a range first; with the bars still disabled the thumb could not be set to 250.
    s.Update();
    s.Scroll(Qt::Vertical, CContentScroller::SB_THUMBTRACK, 250);
    w.moves.clear();
    s.Reset();
    EXPECT_EQ(s.yPos, 0);
    EXPECT_EQ(w.moves, (std::vector<QPoint>{{0, 250}}));
}

// The same arithmetic on a widget with two Qt scroll bars.
TEST(ContentScroller, WidgetWithQtScrollBars)
{
    ovp::test::Offscreen<Parent> host;
    host->resize(320, 320);
    auto* content = new QWidget(host.get());
    content->setGeometry(0, 0, 300, 300);
    auto* h = new QScrollBar(Qt::Horizontal, host.get());
    auto* v = new QScrollBar(Qt::Vertical, host.get());
    // The bars serve only as a store of range and value here; isEnabled, checked below, does not
    // depend on their being visible.
    h->hide();
    v->hide();
    WidgetScrollWindow window(*content, *h, *v);
    CContentScroller s;
    s.window = &window;
    s.contentWidth = 200;
    s.contentHeight = 1000;
    s.Update();
    // The two ways of counting differ: 999 becomes 999 - 300 + 1 = 700 for Qt, and Bar converts it
    // back with 700 + 300 - 1 = 999.
    EXPECT_EQ(v->maximum(), 700) << "Qt's maximum is the last position";
    EXPECT_EQ(v->pageStep(), 300);
    EXPECT_TRUE(v->isEnabled());
    EXPECT_FALSE(h->isEnabled());
    EXPECT_EQ(window.Bar(Qt::Vertical).max, 999);
    s.Scroll(Qt::Vertical, CContentScroller::SB_PAGEDOWN);
    EXPECT_EQ(v->value(), 300);
    s.Scroll(Qt::Vertical, CContentScroller::SB_PAGEDOWN);
    // Pages lead to 300, 600 and then 900, which is held at 700.
    s.Scroll(Qt::Vertical, CContentScroller::SB_PAGEDOWN);
    EXPECT_EQ(v->value(), 700);
    s.Reset();
    EXPECT_EQ(v->value(), 0);
}

// The bar stays whole inside its area: dropped at the area's edge or just before it, it stops
// where its right side meets the edge.
TEST(LayoutWindows, SplitterDragStaysInItsAreaAndTellsTheParentOnce)
{
    ovp::test::Offscreen<Parent> parent;
    parent->resize(400, 200);
    auto* left = new QWidget(parent.get());
    left->setGeometry(0, 0, 200, 200);
    auto* splitter = new CMySplitter;
    parent->splitter = splitter;
    splitter->Create(parent.get(), parent.handle(), true, left, 0, 4, QColor(226, 226, 226), QColor(194, 194, 194));
    splitter->area = QRect(0, 0, 400, 200);
    EXPECT_EQ(splitter->geometry(), QRect(0, 0, 4, 200));
    // Starts the drags from the middle; each later case begins where the one before left the bar.
    splitter->move(200, 0);

    // Positions are the bar's left edge. The bar is 4 wide in an area of 400, so the right limit
    // is 400 - 4 = 396; 397 and 399 would leave part of it outside. On the left the limit is 4,
    // not 0.
    struct Case {
        int wantX;
        int gotX;
    } cases[] = {{450, 396}, {400, 396}, {399, 396}, {397, 396}, {-20, 4}, {150, 150}, {396, 396}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wantX);
        const std::size_t before = parent->splitterMoves.size();
        // The bar is grabbed 2 pixels from its left edge, and the 2 added to wantX below makes up
        // for that: dropping at 152 puts the edge at 150.
        const QPoint grab(2, 50);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(grab), splitter->mapToGlobal(QPointF(grab)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(splitter, &press);
        EXPECT_TRUE(splitter->dragging);
        // Converted while the bar is still at its old place, since the event needs coordinates
        // relative to the bar as it receives the move.
        const QPoint to = splitter->mapFromParent(QPoint(c.wantX + 2, 80));
        // A move has no button of its own, so the left button appears only among the held ones.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), splitter->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(splitter, &move);
        EXPECT_EQ(splitter->pos(), QPoint(c.gotX, 0)) << "y held at the area's top";
        EXPECT_EQ(parent->splitterMoves.size(), before) << "nothing is sent while dragging";
        // The bar has moved under `to` by now, so the global point differs from that of the move.
        // The panes checked below must match the place the move gave; the release only ends the
        // drag and sends the message.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), splitter->mapToGlobal(QPointF(to)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(splitter, &release);
        ASSERT_EQ(parent->splitterMoves.size(), before + 1);
        EXPECT_EQ(parent->splitterMoves.back().first, splitter->handle().value);
        // QRect built from two points includes both corners. At 150 the first pane covers x 0 to
        // 149, the bar 150 to 153 and the second pane 154 to 399, with neither gap nor overlap;
        // the ratio is 150 / 400 = 0.375.
        EXPECT_EQ(parent->splitterMoves.back().second, QRect(QPoint(0, 0), QPoint(c.gotX - 1, 199)));
        EXPECT_EQ(splitter->GetSecondPaneRect(), QRect(QPoint(c.gotX + 4, 0), QPoint(399, 199)));
        EXPECT_DOUBLE_EQ(splitter->ratio, c.gotX / 400.0);
        EXPECT_FALSE(splitter->dragging);
    }
    SaveLayoutShot(parent.Grab(), "splitter");
}

TEST(LayoutWindows, TitleBarButtonsFollowTheirBitmapsAndTheIconTheTitle)
{
    ovp::test::Offscreen<Parent> frame;
    frame->resize(600, 300);
    CMyTitleBar* bar = new CMyTitleBar;
    bar->Create(frame.get(), frame.handle());
    bar->resize(600, CMyTitleBar::kHeight);
    // Called by hand after the resize, so the positions below are those for a width of 600.
    // Buttons go from right to left, each 20 wide plus 3 of space, and each takes the x of its
    // right neighbour as its edge: 577, 554, 531, 508.
    bar->LayoutButtons();
    EXPECT_EQ(bar->exitButton->faceWidth, 20);
    EXPECT_EQ(bar->exitButton->x(), 600 - 20 - 3);
    EXPECT_EQ(bar->maxButton->x(), 577 - 20 - 3);
    EXPECT_EQ(bar->minButton->x(), 554 - 20 - 3);
    EXPECT_EQ(bar->pinButton->x(), 531 - 20 - 3);
    EXPECT_EQ(bar->exitButton->width(), 23) << "as wide as the distance to the client edge";
    EXPECT_FALSE(bar->pinButton->isVisible());

    // Without a title the wide icon; with one the narrow icon and the title in white.
    const QImage wide = bar->grab().toImage();
    // Any colour but the bar's background will do, as this only shows that the icon reaches this
    // far.
    EXPECT_NE(wide.pixelColor(3 + 30, 3 + 7), QColor(64, 64, 64)) << "the 82-pixel icon reaches x 33";
    bar->title = QStringLiteral("모의투자 연습");
    const QImage titled = bar->grab().toImage();
    SaveLayoutShot(titled, "title_bar");
    int white = 0;
    // Starts at x 25, just right of the narrow icon (3 + 22), so that the icon's own light pixels
    // are not counted as title text.
    for (int x = 25; x < 140; ++x)
        for (int y = 4; y < 20; ++y)
            white += titled.pixelColor(x, y).lightness() > 200;
    EXPECT_GT(white, 30) << "the title is drawn";
    EXPECT_EQ(titled.pixelColor(3 + 22 + 80, 1), QColor(64, 64, 64));

    // EXIT closes the owner frame; MAX toggles its face.
    Click(*bar->exitButton, QPoint(5, 5));
    // Waits with the event loop running, so the close may arrive after the click has returned.
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return frame->closes == 1; }));
    Click(*bar->maxButton, QPoint(5, 5));
    EXPECT_EQ(bar->maxButton->toggleState, 1);
}

TEST(LayoutWindows, GuideLineAndZone)
{
    ovp::test::Offscreen<Parent> parent;
    parent->resize(300, 200);
    CMyLine* line = new CMyLine;
    // The length 0 stands for the height of the whole virtual desktop; the line across below gets
    // a length of 300.
    line->Create(parent.get(), true, 0, 1, QColor(255, 0, 0));
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(line->height(), QGuiApplication::primaryScreen()->virtualGeometry().height());
    EXPECT_EQ(line->pos(), QPoint(-1, -1));
    line->ShowAt(120, 50);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->pos(), QPoint(120, -1)) << "a vertical line keeps its y";
    // fixedCross is the coordinate that ShowAt leaves alone, -1 until set. For a vertical line it
    // is y, for the line across it is x, so that line's y follows the call while its x stays -1.
    line->fixedCross = 0;
    line->ShowAt(130, 50);
    EXPECT_EQ(line->pos(), QPoint(130, 0));
    CMyLine* across = new CMyLine;
    across->Create(parent.get(), false, 300, 2, QColor(0, 0, 255));
    across->ShowAt(40, 90);
    EXPECT_EQ(across->geometry(), QRect(-1, 90, 300, 2));

    CMyZone* zone = new CMyZone(parent.get());
    zone->setGeometry(20, 120, 260, 70);
    zone->caption = QStringLiteral("연습 구간");
    zone->show();
    const QImage shot = parent.Grab();
    SaveLayoutShot(shot, "line_and_zone");
    EXPECT_EQ(shot.pixelColor(130, 60), QColor(255, 0, 0));
    // The line across is 2 thick from y 90, so y 91 is its second row.
    EXPECT_EQ(shot.pixelColor(200, 91), QColor(0, 0, 255));
    const QColor under(201, 192, 172), zoneAt = shot.pixelColor(24, 124);
    // 0x6E alpha of cyan over the beige parent.
    EXPECT_NEAR(zoneAt.red(), under.red() * (255 - 0x6E) / 255, 2);
    // With alpha 0x6E = 110, red is 201 * 145 / 255 = 114 and green (192 * 145 + 255 * 110) / 255
    // = 219. The tolerance of 2 allows for rounding in the blend.
    EXPECT_NEAR(zoneAt.green(), (under.green() * (255 - 0x6E) + 255 * 0x6E) / 255, 2);
    // The flag stops the painting while the widget itself stays shown, so the parent's plain
    // colour must come through in a new grab.
    zone->hidden = true;
    EXPECT_EQ(parent.Grab().pixelColor(24, 124), under);
    line->Hide();
    EXPECT_FALSE(line->isVisible());
}

}  // namespace
}  // namespace ov
