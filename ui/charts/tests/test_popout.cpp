// The pop-out O chart: where it opens, its place in the pop-out list from construction to
// destruction, the request of a stock change, what the view posts it (chart data and drawings by
// its own id, trades of its stock), the drawings' storage text, their save and load (only for the
// stock asked, replacing, never for "000000"), EXIT's order (drawings, config.dat, the engine's
// reload), a post to a closed window, and a screenshot with drawings.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QToolTip>

#include <map>

#include "common/ui/CBitButton.h"
#include "common/ui/COVSliderCtrl.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/GridActions.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/window/TypedMessage.h"
#include "ui/charts/CCTOChart.h"
#include "ui/charts/CCTWnd.h"
#include "ui/charts/CPopOVChart.h"
#include "ui/charts/ChartRequest.h"
#include "ui/charts/ChartResources.h"
#include "ui/charts/ChartTips.h"
#include "ui/charts/tests/ChartTestData.h"

namespace ovui::charts {
namespace {

using namespace test;

TEST(PopChartPlacement, TheStoredSizeIsCentredAndCappedToTheDesktop)
{
    struct Case {
        const char16_t* stored;
        QSize desktop;
        QRect expected;
    };
    const Case cases[] = {
        // Its first two fields never move the window; too wide and too tall are capped.
        {u"10,10,5000,3000", {1920, 1040}, {0, 0, 1920, 990}},
        {u"300,200,800,600", {1920, 1040}, {560, 220, 800, 600}},
        // The default: 974 by 720 and the frame, centred.
        {u"", {1920, 1040}, {(1920 - 982) / 2, (1040 - 728) / 2, 982, 728}},
        {u"1,2,3", {1920, 1040}, {(1920 - 982) / 2, (1040 - 728) / 2, 982, 728}},
        {u"a,b,wide,tall", {1920, 1040}, {(1920 - 982) / 2, (1040 - 728) / 2, 982, 728}},
        // A window lost at a few pixels opens at the default again.
        {u"100,100,40,600", {1920, 1040}, {(1920 - 982) / 2, (1040 - 728) / 2, 982, 728}},
        {u"100,100,800,99", {1920, 1040}, {(1920 - 982) / 2, (1040 - 728) / 2, 982, 728}},
        {u"0,0,1925,700", {1920, 1040}, {-2, 170, 1925, 700}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PopChartPlacement(c.stored, c.desktop), c.expected) << QString::fromUtf16(c.stored).toStdString();
}

TEST(PopChartLines, StorageTextRoundTripsAndHostileRecordsAreSkipped)
{
    ChartLine h;
    h.type = u'H';
    h.x = u"D";
    h.price1 = 72500;
    ChartLine v;
    v.type = u'V';
    v.x = u"D";
    v.date1 = 20240103;
    ChartLine l;
    l.type = u'L';
    l.x = u"m";
    l.price1 = 50000;
    l.date1 = 20240102;
    l.time1 = 93000;
    l.price2 = 51000;
    l.date2 = 20240104;
    l.time2 = 150000;
    const std::u16string text = LinesStorageText({h, v, l});
    EXPECT_EQ(text, u"H|D|000000072500|||||$V|D||20240103|000000|||$"
                    u"L|m|000000050000|20240102|093000|000000051000|20240104|150000$");
    EXPECT_EQ(LinesFromStorage(text), (std::vector<ChartLine>{h, v, l}));
    EXPECT_EQ(LinesStorageText({}), u"");
    // Records of ten characters or fewer, fields that are not plain numbers in range, a price past
    // 10^12, a type longer than a letter or of no kind drawn here are skipped; the good record
    // after them stays.
    const std::u16string hostile = u"H|D|1$$H|D|00000000012a|||||$V|D||2024010312|000000||||$"
                                   u"H|D|9999999999999|||||$HH|D|000000000001|||||$<x>|D|1|||||$"
                                   u"Q|D|000000000001|||||$"
                                   u"H|D|000000072500|||||$";
    EXPECT_EQ(LinesFromStorage(hostile), (std::vector<ChartLine>{h}));
}

std::shared_ptr<const ov::Packet> Master(const char16_t* code, const char16_t* name)
{
    auto p = std::make_shared<ov::Packet>(ov::kind::kPlain);
    p->AddTag("SHCODE", code);
    p->AddTag("HNAME", name);
    return p;
}

ov::Packet Drawings(int chartId, const char16_t* code, const char16_t* candle, const char16_t* ma20 = u"1")
{
    ov::Packet p(ov::kind::kChartDrawings);
    p.AddTagInt64("CHART_ID", chartId);
    if (code)
        p.AddTag("SHCODE", code);
    p.AddTag("CAN", candle);
    p.AddTag("VOL", u"");
    p.AddTag("OV", u"");
    p.AddTag("MA5", u"1");
    p.AddTag("MA10", u"0");
    if (ma20)
        p.AddTag("MA20", ma20);
    p.AddTag("MA60", u"1");
    p.AddTag("MA120", u"0");
    return p;
}

struct Popout {
    ChartTestHost host;
    PopoutList list;
    std::vector<std::string> calls;  // what EXIT did, in order
    // Not the day chart's default of 60 bars, so a stored count that never took effect shows.
    std::map<std::string, std::u16string> config{{"PopChartDisplayCount", u"45"}};
    QPointer<CPopOVChart> window;
    bool relayUp = true;
    std::vector<std::string> logged;  // the user's log strip
    int listViewMode = 1;             // the stock list: 0 tiles, 1 grid

    explicit Popout(int chartId = 10)
    {
        ovp::test::OffscreenApp();
        PopChartServices s;
        s.popouts = &list;
        s.config = [this](std::string_view key) {
            auto it = config.find(std::string(key));
            return it == config.end() ? std::u16string() : it->second;
        };
        s.setConfig = [this](std::string_view key, const std::u16string& v) {
            config[std::string(key)] = v;
            calls.push_back("config " + std::string(key) + "=" + QString::fromStdU16String(v).toStdString());
        };
        s.saveConfig = [this] { calls.push_back("save config.dat"); };
        s.toEngine = [this](const ov::Packet& p) {
            calls.push_back("engine " + QString::fromStdU16String(p.GetText()).toStdString());
        };
        s.sendSave = [this](const ov::Packet& p) {
            if (relayUp)
                host.SendToRelay(p);
            return relayUp;
        };
        s.log = [this](int level, const std::u16string& text) {
            logged.push_back(std::to_string(level) + " " + QString::fromStdU16String(text).toStdString());
        };
        s.listViewMode = [this] { return listViewMode; };
        s.stocks = [] {
            return ov::picker::StockList{Master(u"000660", u"SK하이닉스"), Master(u"005930", u"삼성전자")};
        };
        window = new CPopOVChart(host, std::move(s), chartId);
        window->resize(980, 720);
        window->show();
        Settle();
    }
    ~Popout() { delete window.data(); }
    // Posts as the view's worker does, from another thread.
    void Post(int kind, const ov::Packet& p)
    {
        const ovp::Hwnd target = window ? window->handle() : ovp::Hwnd{};
        std::thread([&] {
            ovp::Post<UmPopoutPacket>(target, static_cast<ovp::WPARAM>(kind), std::make_unique<ov::Packet>(p));
        }).join();
        Settle();
    }
    void Select(const char16_t* code, const char16_t* name)
    {
        std::thread([&] {
            ovp::Post<ov::grid::UmSelectStock>(
                window->handle(), 0,
                std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{Master(code, name), {}, 0}));
        }).join();
        Settle();
    }
    std::vector<ov::Packet> Sent(ov::PacketKind kind) const
    {
        std::vector<ov::Packet> out;
        for (const auto& p : host.Sent())
            if (p.GetGBN() == kind)
                out.push_back(p);
        return out;
    }
    int Bars() const
    {
        auto& s = const_cast<CPopOVChart&>(*window).Model()->Series();
        std::scoped_lock hold(s);
        return s.GetTickCount();
    }
};

TEST(PopOVChart, ItIsInThePopoutListFromConstructionToDestruction)
{
    auto p = std::make_unique<Popout>(10);
    auto q = std::make_unique<Popout>(11);
    ASSERT_EQ(p->list.Snapshot().size(), 1u);
    EXPECT_EQ(p->list.FindChart(10)->Window(), p->window->handle());
    EXPECT_TRUE(p->list.FindChart(10)->IsChart());
    EXPECT_EQ(p->list.FindChart(11), nullptr);
    EXPECT_EQ(q->list.FindChart(11)->Window(), q->window->handle());
    p->window->close();  // WA_DeleteOnClose
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return p->window.isNull(); }));
    EXPECT_TRUE(p->list.Snapshot().empty());
    EXPECT_EQ(q->list.Snapshot().size(), 1u);
}

// The view's stock changes come to every following pop-out; only while the stock list shows tiles
// does one bring the window in front of the one the user works in. The same stock chosen again
// (asked anew after a relay login) is no change: the window stays where it is.
TEST(PopOVChart, AStockChosenWhileTheListShowsTilesBringsTheWindowToTheFront)
{
    Popout p;
    // Another window over the pop-out, as the main window is when the user works there.
    QLabel other(QStringLiteral("다른 창"));
    other.setAlignment(Qt::AlignCenter);
    other.setStyleSheet(QStringLiteral("background: #5a6e8c; color: white; font-size: 40px"));
    other.setGeometry(p.window->geometry().adjusted(60, 60, -60, -60));
    other.show();
    // Under a display the screen as it is: the pop-out behind, then in front (the offscreen screen
    // has no picture).
    const auto shoot = [](const char* name) {
        if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"); dir && QGuiApplication::platformName() == "xcb")
            QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(dir) + "/" + name);
    };
    struct Case {
        int mode;
        const char16_t* code;
        bool front;
    };
    const Case cases[] = {{1, u"005930", false}, {0, u"000660", true}, {1, u"005930", false}, {0, u"005930", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        other.raise();
        other.activateWindow();
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return QApplication::activeWindow() == &other; }));
        p.listViewMode = c.mode;
        p.Select(c.code, u"종목");
        ASSERT_EQ(p.window->Code(), c.code);
        if (c.front) {
            EXPECT_TRUE(ovp::test::ServeUntil([&] { return QApplication::activeWindow() == p.window; }));
            Settle();
            shoot("popout-front.png");
        } else {
            EXPECT_EQ(QApplication::activeWindow(), &other);
            Settle();
            shoot("popout-behind.png");
        }
    }
    // A code typed into the window's own picker is a stock change as well.
    other.activateWindow();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return QApplication::activeWindow() == &other; }));
    p.listViewMode = 0;
    QLineEdit* edit = p.window->CodePicker()->Edit();
    edit->setText(QStringLiteral("000660"));
    QKeyEvent typed(QEvent::KeyRelease, Qt::Key_0, Qt::NoModifier);
    QApplication::sendEvent(edit, &typed);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return p.window->Code() == u"000660"; }));
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return QApplication::activeWindow() == p.window; }));
}

// Whether a button shows a bitmap, pixel for pixel (a bitmap's colour space aside).
bool Shows(QWidget* button, const QPixmap& face)
{
    const QImage shown = button->grab().toImage(), want = face.toImage();
    if (shown.size() != want.size())
        return false;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (shown.pixel(x, y) != want.pixel(x, y))
                return false;
    return true;
}

TEST(PopOVChart, TheButtonsShowThePressedFaceOfTheToolAndOfTheWindowsState)
{
    EXPECT_TRUE(ChartResources().CheckAll().empty());
    Popout p;
    CPopOVChart& w = *p.window;
    const ovp::ResourceTable& faces = ChartResources();
    struct Tool {
        int id, normal, pressed;
    };
    const Tool tools[] = {{CPopOVChart::kPointer, chart_res::kZoom, chart_res::kZoomOn},
                          {CPopOVChart::kHorizontal, chart_res::kHorizontal, chart_res::kHorizontalOn},
                          {CPopOVChart::kSegment, chart_res::kTrend, chart_res::kTrendOn},
                          {CPopOVChart::kVertical, chart_res::kVertical, chart_res::kVerticalOn},
                          {CPopOVChart::kMultiBuy, chart_res::kMultiBuy, chart_res::kMultiBuyOn}};
    for (const Tool& chosen : tools) {
        SCOPED_TRACE(chosen.id);
        ovp::SendMessage(w.handle(), ov::WM_COMMAND, static_cast<ovp::WPARAM>(chosen.id), 0);
        for (const Tool& t : tools)
            EXPECT_TRUE(Shows(w.ToolButton(t.id), faces.Bitmap(t.id == chosen.id ? t.pressed : t.normal))) << t.id;
        // A drawing tool's own cursor over the plots, the arrow under the pointer.
        EXPECT_EQ(w.candlePane->cursor().shape(),
                  chosen.id == CPopOVChart::kPointer ? Qt::ArrowCursor : Qt::BitmapCursor);
    }
    ovp::SendMessage(w.handle(), ov::WM_COMMAND, CPopOVChart::kPointer, 0);
    EXPECT_TRUE(Shows(w.ToolButton(CPopOVChart::kClear), faces.Bitmap(chart_res::kClear)));
    // The tools sit in the header at their places, 27 px apart, the multi-buy 30 px after the clear.
    const QPoint client = w.ClientRect().topLeft();
    EXPECT_EQ(w.ToolButton(CPopOVChart::kPointer)->geometry(), QRect(client + QPoint(5 + 419, 25 + 3), QSize(24, 20)));
    EXPECT_EQ(w.ToolButton(CPopOVChart::kMultiBuy)->x(), client.x() + 5 + 557);

    // PIN starts pressed and a click changes only its face; MAX pressed maximises, released restores.
    ov::CBitButton* pin = w.TitleButton(CPopOVChart::kPin);
    ov::CBitButton* max = w.TitleButton(CPopOVChart::kMax);
    auto click = [](QWidget* b) {
        const QPointF at(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, b->mapToGlobal(at), Qt::LeftButton, {}, {});
        QApplication::sendEvent(b, &press);
        QApplication::sendEvent(b, &release);
    };
    EXPECT_TRUE(Shows(pin, faces.Bitmap(chart_res::kPinned)));
    const QRect before = w.geometry();
    click(pin);
    EXPECT_TRUE(Shows(pin, faces.Bitmap(chart_res::kPin)));
    EXPECT_EQ(w.geometry(), before);
    EXPECT_EQ(w.windowState(), Qt::WindowNoState);
    click(max);
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return w.isMaximized(); }));
    EXPECT_EQ(max->toggleState, 1);
    click(max);
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return !w.isMaximized(); }));
    EXPECT_EQ(max->toggleState, 0);
    // The caption buttons sit right-aligned along the client's top, PIN left of MIN.
    const auto gripRect = [&w] { return QRect(w.ClientRect().bottomRight() - QPoint(13, 13), QSize(14, 14)); };
    EXPECT_EQ(w.TitleButton(CPopOVChart::kExit)->geometry().right(), w.ClientRect().right());
    EXPECT_EQ(w.TitleButton(CPopOVChart::kExit)->y(), w.ClientRect().top());
    EXPECT_EQ(pin->geometry().right() + 1, w.TitleButton(CPopOVChart::kMin)->x());
    // The size grip in the client's corner, with the diagonal size cursor: a drag there resizes the
    // window, down to what leaves the header and a strip of each pane.
    QWidget* grip = w.childAt(gripRect().center());
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->geometry(), gripRect());
    EXPECT_EQ(grip->cursor().shape(), Qt::SizeFDiagCursor);
    for (const QSize by : {QSize(40, 30), QSize(-2000, -2000)}) {
        const QSize want = (w.size() + by).expandedTo(QSize(CPopOVChart::kMinWidth, CPopOVChart::kMinHeight));
        const QPointF in(7, 7), to = in + QPointF(by.width(), by.height());
        // Each event made as it is sent: the events of one device share its point.
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, grip->mapToGlobal(at), button, buttons, {});
            QApplication::sendEvent(grip, &e);
        };
        send(QEvent::MouseButtonPress, in, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, {});
        EXPECT_TRUE(ovp::test::ServeUntil([&] { return w.size() == want; })) << w.width() << "x" << w.height();
        EXPECT_EQ(grip->geometry(), gripRect());
    }
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        w.grab().save(QString::fromUtf8(dir) + "/popout-faces.png");
}

// The dark sizing frame lies around the client: its visible band is RGB(64, 64, 64), its edges and
// corners show the matching size cursors, and every control keeps its place in the client, whatever
// the window's size, with the window's own placement stored for the next pop-out.
TEST(PopOVChart, TheDarkFrameLiesAroundTheClientAndItsEdgesShowTheSizeCursors)
{
    Popout p;
    CPopOVChart& w = *p.window;
    for (const QSize size : {QSize(1000, 730), QSize(640, 480)}) {
        SCOPED_TRACE(size.width());
        w.resize(size);
        Settle();
        const QRect r = w.rect(), client = w.ClientRect();
        EXPECT_EQ(client, r.adjusted(4, 4, -4, -4));
        // The window keeps all but the outer pixel of the frame; the rest of it is dark grey.
        EXPECT_EQ(w.mask(), QRegion(r.adjusted(1, 1, -1, -1)));
        const QImage shot = w.grab().toImage();
        int band = 0, dark = 0;
        for (int y = 1; y < r.height() - 1; ++y)
            for (int x = 1; x < r.width() - 1; ++x)
                if (!client.contains(x, y)) {
                    ++band;
                    dark += shot.pixelColor(x, y) == QColor(64, 64, 64);
                }
        EXPECT_EQ(dark, band);
        // The title strip starts at the client's corner, the header's controls below it.
        const QPoint c = client.topLeft();
        EXPECT_EQ(shot.pixelColor(c + QPoint(200, 20)), QColor(64, 64, 64));
        EXPECT_EQ(shot.pixelColor(c + QPoint(200, 27)), QColor(238, 227, 197));
        EXPECT_EQ(w.CodePicker()->geometry(), QRect(c + QPoint(5, 30), QSize(97, 20)));
        EXPECT_EQ(w.candlePane->geometry().topLeft(), c + QPoint(5, 77));
        EXPECT_EQ(w.scrollBar->geometry().bottomLeft(), client.bottomLeft());
        EXPECT_EQ(w.PercentSlider()->geometry().right(), client.right());
        for (QWidget* child : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && !child->isWindow()) {
                EXPECT_TRUE(client.contains(child->geometry())) << child->metaObject()->className();
            }
        const QRect g = w.geometry();
        EXPECT_EQ(QString::fromStdU16String(p.config["PopChartSize"]),
                  QStringLiteral("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
    }
    struct Case {
        QPoint at;
        Qt::CursorShape shape;
    };
    const QRect r = w.rect();
    const Case cases[] = {{{1, r.center().y()}, Qt::SizeHorCursor},
                          {{r.right() - 1, 300}, Qt::SizeHorCursor},
                          {{300, 1}, Qt::SizeVerCursor},
                          {{300, r.bottom() - 2}, Qt::SizeVerCursor},
                          {{2, 2}, Qt::SizeFDiagCursor},
                          {{r.right() - 1, r.bottom() - 1}, Qt::SizeFDiagCursor},
                          {{r.right() - 2, 1}, Qt::SizeBDiagCursor},
                          {{1, r.bottom() - 3}, Qt::SizeBDiagCursor},
                          {{w.ClientRect().left(), 60}, Qt::ArrowCursor}};
    for (const Case& c : cases) {
        QMouseEvent move(QEvent::MouseMove, QPointF(c.at), w.mapToGlobal(QPointF(c.at)), Qt::NoButton, {}, {});
        QApplication::sendEvent(&w, &move);
        EXPECT_EQ(w.cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
        // The controls along the frame keep their own cursor, the mouse going straight on to them.
        for (QWidget* beside : {static_cast<QWidget*>(w.scrollBar), static_cast<QWidget*>(w.candlePane)})
            EXPECT_EQ(beside->cursor().shape(), Qt::ArrowCursor);
    }
}

TEST(PopOVChart, TheSlidersShowTheirPositionBesideTheThumbWhileDragged)
{
    Popout p;
    p.Select(u"005930", u"삼성전자");
    p.Post(3011, Answer(10, Days(80)));
    ChartTestHost host;
    CCTWnd pane(host);
    pane.resize(600, 500);
    pane.show();
    Settle();
    const std::pair<const char*, ov::COVSliderCtrl*> sliders[] = {{"pop-out zoom", p.window->zoomSlider},
                                                                  {"pop-out range", p.window->PercentSlider()},
                                                                  {"stock tab zoom", pane.StockTab()->zoomSlider},
                                                                  {"O tab zoom", pane.OTab()->zoomSlider},
                                                                  {"O tab range", pane.OTab()->rangeSlider}};
    for (const auto& [name, slider] : sliders) {
        SCOPED_TRACE(name);
        slider->window()->show();
        slider->window()->activateWindow();
        slider->setVisible(true);
        const int value = slider->minimum() + 1 + (slider->maximum() - slider->minimum()) / 3;
        slider->setSliderDown(true);
        slider->setSliderPosition(value);
        EXPECT_TRUE(ovp::test::ServeUntil([&] {
            return QToolTip::isVisible() && QToolTip::text() == QString::number(value);
        })) << QToolTip::text().toStdString();
        slider->setSliderDown(false);
        QToolTip::hideText();
    }
    // The percent range's smallest value sits at the top, as the system's vertical slider has it.
    EXPECT_TRUE(p.window->PercentSlider()->invertedAppearance());
    EXPECT_EQ(p.window->PercentSlider()->pageStep(), 1);
    EXPECT_EQ(pane.OTab()->rangeSlider->pageStep(), 1);
}

// Where a field's text starts when it shows `text` with the caret at its end: left of where the
// field starts its text, the field has scrolled its first characters out of sight.
std::pair<int, int> TextStartAndFieldStart(QLineEdit* edit, const QString& text)
{
    const Qt::Alignment align = edit->alignment();
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edit->setText(QStringLiteral("0"));
    edit->setCursorPosition(0);
    (void)edit->grab();
    const int fieldStart = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    edit->setAlignment(align);
    edit->setText(text);
    (void)edit->grab();
    return {edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() -
                edit->fontMetrics().horizontalAdvance(text),
            fieldStart};
}

TEST(PopOVChart, TheOChartsEditsShowTheirDigitsWholeHereAndInTheMainViewsOTab)
{
    Popout p;
    ChartTestHost host;
    CCTOChart tab(host);
    tab.resize(600, 400);
    tab.show();
    Settle();
    const std::pair<const char*, QLineEdit*> edits[] = {{"pop-out target", p.window->OChart()->targetEdit},
                                                        {"pop-out stop", p.window->OChart()->stopEdit},
                                                        {"tab target", tab.targetEdit},
                                                        {"tab stop", tab.stopEdit},
                                                        {"pop-out count", p.window->CountEdit()}};
    for (const auto& [name, edit] : edits)
        for (const char* text : {"0.10", "30.00", "28.88", "1,200"}) {
            SCOPED_TRACE(std::string(name) + " " + text);
            ASSERT_TRUE(edit->isVisible());
            const auto [start, field] = TextStartAndFieldStart(edit, QString::fromUtf8(text));
            EXPECT_GE(start, field);
        }
    EXPECT_EQ(p.window->OChart()->targetEdit->size(), QSize(40, 20));
    // A window closed while one of these edits has the focus: the edit reports itself finished as
    // the window goes, and no commit reaches what is left of the window (the sanitizer watches).
    auto closing = std::make_unique<CCTOChart>(host);
    closing->resize(600, 400);
    closing->show();
    const std::pair<QWidget*, QLineEdit*> focused[] = {{closing.get(), closing->stopEdit},
                                                       {p.window.data(), p.window->OChart()->targetEdit}};
    for (const auto& [window, edit] : focused) {
        window->activateWindow();
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return QApplication::activeWindow() == window; }));
        edit->setFocus();
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return QApplication::focusWidget() == edit; }));
        delete window;
    }
    closing.release();
    EXPECT_TRUE(p.window.isNull());
}

TEST(PopOVChart, NothingOfItsLayoutLiesOverAnythingElseAtAnySizeItAllows)
{
    Popout p;
    p.Select(u"005930", u"삼성전자");
    p.Post(3011, Answer(10, Days(1200)));
    CPopOVChart& w = *p.window;
    const QSize sizes[] = {{300, 200}, {642, 728}, {CPopOVChart::kMinWidth, CPopOVChart::kMinHeight},
                           {900, 600}, {982, 728}, {1600, 1000}};
    for (const QSize asked : sizes) {
        SCOPED_TRACE(std::to_string(asked.width()) + "x" + std::to_string(asked.height()));
        w.resize(asked);
        Settle();
        ASSERT_GE(w.width(), CPopOVChart::kMinWidth);
        ASSERT_GE(w.height(), CPopOVChart::kMinHeight);
        // The header's controls and the "/count" text beside edit 131.
        std::vector<std::pair<std::string, QRect>> parts;
        auto add = [&](const std::string& name, const QWidget* c) {
            if (c && c->isVisible())
                parts.push_back({name, c->geometry()});
        };
        for (int id : {CPopOVChart::kExit, CPopOVChart::kMax, CPopOVChart::kMin, CPopOVChart::kPin})
            add("title " + std::to_string(id), w.TitleButton(id));
        for (int id : {CPopOVChart::kPointer, CPopOVChart::kHorizontal, CPopOVChart::kSegment, CPopOVChart::kVertical,
                       CPopOVChart::kClear, CPopOVChart::kMultiBuy})
            add("tool " + std::to_string(id), w.ToolButton(id));
        for (int i = 0; i < 4; ++i)
            add("period " + std::to_string(i), w.periodButtons[i]);
        for (int i = 0; i < 5; ++i)
            add("average " + std::to_string(i), w.maButtons[i]);
        add("minutes", w.minuteCombo);
        add("code", w.CodePicker());
        add("count", w.CountEdit());
        const QRect edit = w.CountEdit()->geometry();
        parts.push_back(
            {"/count", QRect(edit.right() + 3, edit.top(), w.fontMetrics().horizontalAdvance("/1200"), edit.height())});
        for (std::size_t i = 0; i < parts.size(); ++i)
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(parts[i].second.intersects(parts[j].second))
                    << parts[i].first << " and " << parts[j].first;
        // The O chart keeps its header (the edits right of the recommended values) and a plot.
        COVChartOV* o = w.OChart();
        EXPECT_GE(o->targetEdit->geometry().left(), 300) << "over the recommended stop";
        EXPECT_GE(o->Layout().plot.Height(), 40);
        EXPECT_GE(w.candlePane->Layout().plot.Height(), 80);
        if (asked == QSize(642, 728) || asked == QSize(300, 200))
            if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
                w.grab().save(QString::fromUtf8(dir) +
                              (asked.width() == 642 ? "/popout-642.png" : "/popout-smallest.png"));
    }
}

TEST(PopOVChart, AStockChangeAsksForBarsAndDrawingsAndTheAnswersOfItsIdLoad)
{
    Popout p(12);
    p.Select(u"005930", u"삼성전자");
    const auto asked = p.Sent(ov::kind::kChartData);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].GetTag("STKCD"), u"005930");
    EXPECT_EQ(asked[0].GetTag("TM"), u"D");
    EXPECT_EQ(asked[0].GetTagInt64("CHART_ID", 0), 12);
    EXPECT_EQ(asked[0].GetTagInt64("CNT", 0), 1200);
    EXPECT_EQ(asked[0].GetTagInt64("MBRDATA", 0), 1);
    EXPECT_EQ(p.window->windowTitle(), QStringLiteral("O차트 삼성전자(005930)"));
    EXPECT_EQ(p.list.FindChart(12)->Code(), u"005930");
    EXPECT_TRUE(p.Sent(ov::kind::kChartDrawings).empty()) << "nothing was known of 000000 to save";

    p.Post(3011, Answer(12, Days(80)));
    EXPECT_EQ(p.Bars(), 80);
    // The O chart starts on the recommended lines of the loaded days.
    EXPECT_GT(p.window->OChart()->targetPct, 0.0);
    EXPECT_LT(p.window->OChart()->stopPct, 0.0);
    // A late answer for another stock is not this one's bars.
    p.Post(3011, Answer(12, Days(30), u"000660"));
    EXPECT_EQ(p.Bars(), 80);
    // A period change asks again without the drawings and keeps them.
    p.window->OnCommand(kWeekButton);
    const auto again = p.Sent(ov::kind::kChartData);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].GetTag("TM"), u"J");
    EXPECT_EQ(again[1].GetTagInt64("MBRDATA", 0), 0);
}

TEST(PopOVChart, DrawingsLoadOnlyForTheStockAskedReplaceAndAreSavedAtTheChange)
{
    Popout p;
    p.Select(u"000660", u"SK하이닉스");
    p.Select(u"005930", u"삼성전자");
    p.Post(3011, Answer(10, Days(80)));
    // The answer for the stock before comes late (the server names only the chart id): refused.
    p.Post(8102, Drawings(10, nullptr, u"H|D|000000090000|||||$"));
    EXPECT_TRUE(p.window->candlePane->chartLines.empty());
    p.Post(8102, Drawings(10, nullptr, u"H|D|000000072500|||||$H|D|000000070000|||||$", nullptr));
    ASSERT_EQ(p.window->candlePane->chartLines.size(), 2u);
    EXPECT_EQ(p.window->candlePane->chartLines[0].price1, 72500);
    // MA5 and MA60 on, MA10 off; MA20 absent keeps its switch (on).
    EXPECT_TRUE(p.window->maButtons[0]->GetCheck());
    EXPECT_FALSE(p.window->maButtons[1]->GetCheck());
    EXPECT_TRUE(p.window->maButtons[2]->GetCheck());
    EXPECT_TRUE(p.window->maButtons[3]->GetCheck());
    // An answer not asked for neither doubles nor replaces them.
    p.Post(8102, Drawings(10, nullptr, u"H|D|000000060000|||||$"));
    EXPECT_EQ(p.window->candlePane->chartLines.size(), 2u);

    p.Select(u"000660", u"SK하이닉스");
    const auto saved = p.Sent(ov::kind::kChartDrawings);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].GetTag("SHCODE"), u"005930");
    EXPECT_EQ(saved[0].GetTag("CAN"), u"H|D|000000072500|||||$H|D|000000070000|||||$");
    EXPECT_EQ(saved[0].GetTag("VOL"), u"");
    EXPECT_EQ(saved[0].GetTagInt64("MA5", -1), 1);
    EXPECT_EQ(saved[0].GetTagInt64("MA10", -1), 0);
    EXPECT_EQ(saved[0].GetTagInt64("MA60", -1), 1);
    EXPECT_TRUE(p.window->candlePane->chartLines.empty()) << "cleared right after saving";
    // Nothing known of the new stock yet: a second change saves nothing for it.
    p.Select(u"005930", u"삼성전자");
    EXPECT_EQ(p.Sent(ov::kind::kChartDrawings).size(), 1u);
}

TEST(PopOVChart, ASaveLostWithTheConnectionIsToldToTheUser)
{
    Popout p;
    p.Select(u"005930", u"삼성전자");
    p.Post(3011, Answer(10, Days(80)));
    p.Post(8102, Drawings(10, nullptr, u"H|D|000000072500|||||$"));
    p.relayUp = false;
    p.Select(u"000660", u"SK하이닉스");
    EXPECT_TRUE(p.Sent(ov::kind::kChartDrawings).empty());
    EXPECT_EQ(p.logged, std::vector<std::string>{"0 차트 그림을 저장하지 못했습니다 (005930)"});
}

TEST(PopOVChart, ExitSavesTheDrawingsThenConfigThenTellsTheEngine)
{
    {
        Popout p;
        p.Select(u"005930", u"삼성전자");
        p.Post(3011, Answer(10, Days(80)));
        p.Post(8102, Drawings(10, nullptr, u"H|D|000000072500|||||$"));
        ovp::SendMessage(p.window->handle(), ov::WM_COMMAND, CPopOVChart::kExit, 0);
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return p.window.isNull(); }));
        const auto saved = p.Sent(ov::kind::kChartDrawings);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].GetTag("CAN"), u"H|D|000000072500|||||$");
        const std::vector<std::string> expected = {"config PopChartDisplayCount=45", "save config.dat",
                                                   "engine <PKT><GBN>998</GBN><CMD>LOAD</CMD></PKT>"};
        EXPECT_EQ(p.calls, expected);
        EXPECT_TRUE(p.list.Snapshot().empty());
        // A reply for the closed window is dropped.
        p.Post(3011, Answer(10, Days(10)));
    }
    {
        // No stock ever chosen: nothing to store for "000000", no bars to count; config.dat and
        // the engine as before.
        Popout p;
        ovp::SendMessage(p.window->handle(), ov::WM_COMMAND, CPopOVChart::kExit, 0);
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return p.window.isNull(); }));
        EXPECT_TRUE(p.Sent(ov::kind::kChartDrawings).empty());
        const std::vector<std::string> expected = {"save config.dat",
                                                   "engine <PKT><GBN>998</GBN><CMD>LOAD</CMD></PKT>"};
        EXPECT_EQ(p.calls, expected);
    }
}

TEST(PopOVChart, TradesOfItsStockMoveTheNewestBarAndAnEqualPriceRepaintsNothing)
{
    Popout p;
    p.host.tradingDate = 20240105;
    p.Select(u"005930", u"삼성전자");
    p.Post(3011, Answer(10, Days(80)));
    auto newest = [&] {
        auto& s = p.window->Model()->Series();
        std::scoped_lock hold(s);
        return s.GetTickAt(0)->close;
    };
    p.Post(2002, Trade(50700));
    EXPECT_EQ(newest(), 50700);
    const int draws = p.window->candlePane->drawCount;
    p.Post(2002, Trade(50700));
    EXPECT_EQ(p.window->candlePane->drawCount, draws);
    ov::Packet other = Trade(51000);
    other.SetTag("STKCD", u"000660");
    p.Post(2002, other);
    EXPECT_EQ(newest(), 50700);
    p.Post(2002, Trade(50900));
    EXPECT_EQ(newest(), 50900);
    // Drawn within the frame.
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return p.window->candlePane->drawCount > draws; }));
}

TEST(PopOVChart, AShortMinuteChartKeepsItsNormalWidthWhenTheNextBarArrives)
{
    // Fourteen minutes of a new day stand at a normal width from the right; the trade of the
    // fifteenth adds its bar beside them instead of stretching fourteen of fifteen across the plot.
    Popout p;
    p.host.tradingDate = 20240105;
    p.Select(u"005930", u"삼성전자");
    std::string minutes;  // 09:50 to 10:03, newest first
    for (int m = 10 * 60 + 3; m >= 9 * 60 + 50; --m)
        minutes += "20240105|" + std::to_string(m / 60 * 10000 + m % 60 * 100) + "|50000|50100|49900|50000|100\n";
    ov::Packet answer = Answer(10, U(minutes));
    answer.AddTag("TM", u"m1");
    p.Post(3011, answer);
    const auto shown = [&] {
        p.window->candlePane->CalcLayout();
        return std::pair(p.window->candlePane->Layout().pitch, p.window->CountEdit()->text());
    };
    ASSERT_EQ(p.Bars(), 14);
    EXPECT_EQ(shown(), std::pair(kMaxFewBarsPitch, QStringLiteral("14")));
    p.Post(2002, Trade(50100));  // 10:05:00
    ASSERT_EQ(p.Bars(), 15);
    EXPECT_EQ(shown(), std::pair(kMaxFewBarsPitch, QStringLiteral("15")));
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        p.window->grab().save(QString::fromUtf8(dir) + QStringLiteral("/popout-minute-next-bar.png"));
}

TEST(PopOVChart, AZoomRecomputesTheRecommendedLinesFromTheBarsAsTheyAreNow)
{
    // A trade of a new day adds a bar after the load, so the lines of the load are stale; the zoom
    // slider and a count typed into edit 131 both take the bars as they are now.
    const std::function<void(CPopOVChart&)> zooms[] = {
        [](CPopOVChart& w) { w.zoomSlider->setValue(30); },
        [](CPopOVChart& w) {
            w.CountEdit()->setText(QStringLiteral("30"));
            w.ApplyCountEdit();
        },
    };
    for (std::size_t i = 0; i < std::size(zooms); ++i) {
        SCOPED_TRACE(i);
        Popout p;
        p.host.tradingDate = 20240105;
        p.Select(u"005930", u"삼성전자");
        p.Post(3011, Answer(10, Days(80)));
        auto& s = p.window->Model()->Series();
        const auto lines = [&] {
            std::scoped_lock hold(s);
            return std::pair{s.recTargetPct, s.recStopPct};
        };
        const auto loaded = lines();
        p.host.tradingDate = 20240108;
        p.Post(2002, Trade(50700));
        ASSERT_EQ(p.Bars(), 81);
        ASSERT_EQ(lines(), loaded) << "a trade alone recomputes nothing";
        p.window->OChart()->targetEdit->setText(QStringLiteral("9.99"));
        zooms[i](*p.window);
        Settle();
        const auto zoomed = lines();
        EXPECT_NE(zoomed, loaded) << "the new day moved no line: the case shows nothing";
        {
            std::scoped_lock hold(s);
            EXPECT_EQ(s.viewEnd - s.viewStart, 30);
            s.CalcRecommendedLines();
        }
        EXPECT_EQ(lines(), zoomed) << "the lines were not recomputed";
        if (i == 0) {
            EXPECT_EQ(p.window->OChart()->targetEdit->text(),
                      QString::asprintf("%.2f", std::fabs(p.window->OChart()->targetPct)))
                << "the O chart's edits were not refilled";
        }
    }
}

TEST(PopOVChart, ADragZoomsToTheBarsUnderBothEndsAndAShortOneBackShowsAll)
{
    // Index 0 is the newest bar, on the right. A drag from right to left of 20 px or more shows the
    // bars from the one under its start to the one under its end, as one from left to right does;
    // a shorter one from right to left shows every bar; under 3 px nothing changes.
    struct Case {
        int from, span;  // x of the drag's start in the candle plot, and its signed length
        bool all, unchanged;
    };
    const Case cases[] = {
        {600, -100, false, false}, {300, 100, false, false}, {600, -25, false, false},
        {600, -10, true, false},   {600, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.span));
        Popout p;
        p.Select(u"005930", u"삼성전자");
        p.Post(3011, Answer(10, Days(1200)));
        CPopOVChart& w = *p.window;
        auto& s = w.Model()->Series();
        const auto view = [&] {
            std::scoped_lock hold(s);
            return std::pair{s.viewEnd, s.viewStart};
        };
        const auto before = view();
        ASSERT_EQ(before, (std::pair{45, 0}));
        const int x0 = w.candlePane->x();
        int a = -1, b = -1;
        {
            std::scoped_lock hold(s);
            ASSERT_TRUE(w.candlePane->TickAtX(c.from, &a));
            ASSERT_TRUE(w.candlePane->TickAtX(c.from + c.span, &b));
        }
        w.dragStartX = x0 + c.from;
        w.ZoomToDrag(x0 + c.from + c.span);
        Settle();
        if (c.unchanged)
            EXPECT_EQ(view(), before);
        else if (c.all)
            EXPECT_EQ(view(), (std::pair{1200, 0}));
        else
            EXPECT_EQ(view(), (std::pair{std::max(a, b) + 1, std::min(a, b)}));
        EXPECT_EQ(w.CountEdit()->text().remove(u',').toInt(), view().first - view().second);
    }
}

TEST(PopOVChart, AStreamOfTradesRepaintsAtMostOnceAFrameAndEndsOnTheLast)
{
    Popout p;
    p.host.tradingDate = 20240105;
    p.Select(u"005930", u"삼성전자");
    p.Post(3011, Answer(10, Days(80)));
    ovp::test::ServeFor(std::chrono::milliseconds(20));
    const int before = p.window->candlePane->drawCount;
    const auto start = std::chrono::steady_clock::now();
    const ovp::Hwnd target = p.window->handle();
    // 1,000 trades a second for a third of a second, every one a new price, posted as the view does.
    std::thread worker([&] {
        for (int i = 0; i < 300; ++i) {
            ovp::Post<UmPopoutPacket>(target, static_cast<ovp::WPARAM>(ov::kind::kQuote),
                                      std::make_unique<ov::Packet>(Trade(50000 + (i % 2 ? 100 : 200) + i)));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The limit covers the feed itself: its 300 short sleeps take seconds on a loaded machine.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return p.window->Model()->LastPrice() == 50000 + 100 + 299; },
                                      std::chrono::seconds(60)));
    worker.join();
    ovp::test::ServeFor(std::chrono::milliseconds(40));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const int draws = p.window->candlePane->drawCount - before;
    EXPECT_GT(draws, 1);
    EXPECT_LE(draws, ms.count() / 16 + 2) << "in " << ms.count() << " ms";
    auto& s = p.window->Model()->Series();
    std::scoped_lock hold(s);
    EXPECT_EQ(s.GetTickAt(0)->close, 50000 + 100 + 299);
}

TEST(PopOVChart, ACodeTypedInItsPickerBecomesItsStock)
{
    Popout p;
    p.Select(u"005930", u"삼성전자");
    ov::picker::CStkWnd* picker = p.window->CodePicker();
    EXPECT_EQ(picker->GetText(), QStringLiteral("005930"));
    picker->Edit()->setText(QStringLiteral("000660"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_0, Qt::NoModifier);
    QApplication::sendEvent(picker->Edit(), &release);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return p.window->Code() == u"000660"; }));
    EXPECT_EQ(p.window->windowTitle(), QStringLiteral("O차트 SK하이닉스(000660)"));
    const auto asked = p.Sent(ov::kind::kChartData);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].GetTag("STKCD"), u"000660");
    EXPECT_EQ(asked[1].GetTagInt64("MBRDATA", 0), 1);
}

TEST(PopOVChart, TheOChartsLinesFollowClicksAndTypedValuesAndTheCountEditShowsBars)
{
    Popout p;
    p.Select(u"005930", u"삼성전자");
    p.Post(3011, Answer(10, Days(80)));
    CPopOVChart& w = *p.window;
    COVChartOV* o = w.OChart();
    // Edit 131 shows the bars in view (the stored 45); Enter with 20 shows 20.
    EXPECT_EQ(w.CountEdit()->text(), QStringLiteral("45"));
    w.CountEdit()->setText(QStringLiteral("20"));
    emit w.CountEdit()->returnPressed();
    {
        auto& s = w.Model()->Series();
        std::scoped_lock hold(s);
        EXPECT_EQ(s.viewEnd - s.viewStart, 20);
    }
    w.CountEdit()->setText(QStringLiteral("abc"));
    emit w.CountEdit()->returnPressed();
    {
        auto& s = w.Model()->Series();
        std::scoped_lock hold(s);
        EXPECT_EQ(s.viewEnd - s.viewStart, 20);
    }
    // A click above 0 % places the target and starts its follow; the mouse then writes its
    // percent into the edit while the line stays; a typed value ends the follow.
    const Box plot = o->Layout().plot;
    ASSERT_GT(plot.Height(), 20);
    w.PressOnOChart(QPoint(plot.left + 30, plot.top + plot.Height() / 4));
    EXPECT_TRUE(w.TargetFollow());
    const double line = o->targetPct;
    EXPECT_NEAR(line, o->pctRange / 2.0, 0.5);
    w.TrackOChart(QPoint(plot.left + 40, plot.top + 2));
    EXPECT_GT(o->targetEdit->text().toDouble(), line);
    EXPECT_DOUBLE_EQ(o->targetPct, line);
    o->targetEdit->setText(QStringLiteral("4"));
    emit o->targetEdit->editingFinished();
    EXPECT_FALSE(w.TargetFollow());
    EXPECT_DOUBLE_EQ(o->targetPct, 4.0);
    // A typed stop is negative whichever sign it was typed with, and shown without one.
    o->stopEdit->setText(QStringLiteral("2.5"));
    emit o->stopEdit->editingFinished();
    EXPECT_DOUBLE_EQ(o->stopPct, -2.5);
    EXPECT_EQ(o->stopEdit->text(), QStringLiteral("2.50"));
    // A click on 0 % changes nothing; below it the stop and its follow.
    const int zeroY = plot.top + plot.Height() / 2;
    if (o->PercentAtClient(zeroY) == 0.0) {
        w.PressOnOChart(QPoint(plot.left + 30, zeroY));
        EXPECT_FALSE(w.StopFollow());
    }
    w.PressOnOChart(QPoint(plot.left + 30, plot.bottom - plot.Height() / 4));
    EXPECT_TRUE(w.StopFollow());
    EXPECT_LT(o->stopPct, 0.0);
}

void Mouse(COVBaseChart* pane, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent e(type, QPointF(at), pane->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QApplication::sendEvent(pane, &e);
}

TEST(PopOVChart, TheDrawingToolsMakeTheirLinesAndTheSaveCarriesThem)
{
    Popout p;
    p.Select(u"005930", u"삼성전자");
    p.Post(3011, Answer(10, Days(80)));
    p.Post(8102, Drawings(10, nullptr, u"", u"1"));
    CPopOVChart& w = *p.window;
    COVBaseChart* candle = w.candlePane;
    COVBaseChart* volume = w.lowerPane;
    const Box plot = candle->Layout().plot;
    const QPoint at(plot.left + plot.Width() / 2, plot.top + plot.Height() / 3);
    const std::int64_t price = candle->ValueAtPoint(at.x(), at.y());
    ASSERT_GT(price, 0);
    const auto [date, time] = [&] {
        auto& s = w.Model()->Series();
        std::scoped_lock hold(s);
        const ov::TICK* bar = candle->TickAtX(at.x());
        return std::pair(bar->date, bar->time);
    }();

    // Each tool's press on the candle plot: the line it leaves and the tool after it.
    struct Case {
        int tool;
        std::u16string candleText, volumeText;
        int toolAfter;
    };
    const std::u16string h =
        u"H|D|" + U(QString::asprintf("%012lld", static_cast<long long>(price)).toStdString()) + u"|||||$";
    const std::u16string m = u"M" + h.substr(1);
    const std::u16string v =
        u"V|D||" + U(std::to_string(date)) + u"|" + U(QString::asprintf("%06d", time).toStdString()) + u"|||$";
    const Case cases[] = {
        {CPopOVChart::kHorizontal, h, u"", CPopOVChart::kHorizontal},
        {CPopOVChart::kMultiBuy, h + m, u"", CPopOVChart::kPointer},
        // A second multi-buy line replaces the first.
        {CPopOVChart::kMultiBuy, h + m, u"", CPopOVChart::kPointer},
        {CPopOVChart::kVertical, h + m + v, v, CPopOVChart::kVertical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        ovp::SendMessage(w.handle(), ov::WM_COMMAND, static_cast<ovp::WPARAM>(c.tool), 0);
        Mouse(candle, QEvent::MouseButtonPress, at);
        Mouse(candle, QEvent::MouseButtonRelease, at);
        EXPECT_EQ(LinesStorageText(candle->chartLines), c.candleText);
        EXPECT_EQ(LinesStorageText(volume->chartLines), c.volumeText);
        EXPECT_EQ(w.Tool(), c.toolAfter);
        EXPECT_FALSE(w.dragging) << "a drawing tool never zooms";
    }
    // The segment: pressed at one bar, released at another, both ends at their bars and values.
    ovp::SendMessage(w.handle(), ov::WM_COMMAND, CPopOVChart::kSegment, 0);
    const QPoint end(plot.left + plot.Width() * 3 / 4, plot.top + plot.Height() * 2 / 3);
    Mouse(candle, QEvent::MouseButtonPress, at);
    Mouse(candle, QEvent::MouseMove, end);
    Mouse(candle, QEvent::MouseButtonRelease, end);
    ASSERT_EQ(candle->chartLines.size(), 4u);
    const ChartLine& seg = candle->chartLines.back();
    EXPECT_EQ(seg.type, u'L');
    EXPECT_EQ(seg.price1, price);
    EXPECT_EQ(seg.date1, date);
    EXPECT_EQ(seg.price2, candle->ValueAtPoint(end.x(), end.y()));
    EXPECT_GT(seg.date2, date);
    // The right button returns to the pointer.
    Mouse(candle, QEvent::MouseButtonPress, at, Qt::RightButton);
    EXPECT_EQ(w.Tool(), CPopOVChart::kPointer);
    // Delete takes the newest line of the pane under the mouse.
    QCursor::setPos(candle->mapToGlobal(at));
    if (QCursor::pos() == candle->mapToGlobal(at)) {
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(&w, &del);
        EXPECT_EQ(candle->chartLines.size(), 3u);
    }
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        w.grab().save(QString::fromUtf8(dir) + "/popout-drawings.png");
    // Clear empties the candle and volume panes, not the O chart's.
    w.OChart()->chartLines.push_back(*ChartLine::Parse(u"H|D|000000000003||||||"));
    const std::u16string kept = LinesStorageText(candle->chartLines);
    ovp::SendMessage(w.handle(), ov::WM_COMMAND, CPopOVChart::kClear, 0);
    EXPECT_TRUE(candle->chartLines.empty());
    EXPECT_TRUE(volume->chartLines.empty());
    EXPECT_EQ(w.OChart()->chartLines.size(), 1u);
    ovp::SendMessage(w.handle(), ov::WM_COMMAND, CPopOVChart::kHorizontal, 0);
    Mouse(candle, QEvent::MouseButtonPress, at);
    // Saved at the change of stock, in the storage text.
    p.Select(u"000660", u"SK하이닉스");
    const auto saved = p.Sent(ov::kind::kChartDrawings);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].GetTag("CAN"), h);
    EXPECT_EQ(saved[0].GetTag("VOL"), u"");
    EXPECT_EQ(saved[0].GetTag("OV"), u"H|D|000000000003|||||$");
    (void)kept;
}

TEST(PopOVChart, AMultiBuyLineDrawsTheLadderOfTheStrategySettingsAsTheyAreNow)
{
    Popout p;
    p.config["TR_LIMIT"] = u"2";
    p.config["TR_MULTI"] = u"1";
    p.config["TR_TARGET2"] = u"4.0";
    p.Select(u"005930", u"삼성전자");
    p.Post(3011, Answer(10, Days(80)));
    CPopOVChart& w = *p.window;
    COVBaseChart* candle = w.candlePane;
    const Box plot = candle->Layout().plot;
    ovp::SendMessage(w.handle(), ov::WM_COMMAND, CPopOVChart::kMultiBuy, 0);
    Mouse(candle, QEvent::MouseButtonPress, QPoint(plot.left + 50, plot.top + plot.Height() / 2));
    ASSERT_EQ(candle->chartLines.size(), 1u);
    EXPECT_EQ(candle->ladder.limit, 2);
    EXPECT_EQ(candle->ladder.multi, 1);
    EXPECT_DOUBLE_EQ(candle->ladder.Target(1), 2.5);
    EXPECT_DOUBLE_EQ(candle->ladder.Target(2), 4.0);
    // The settings dialog changed them: the next paint of the panes draws the new ladder.
    p.config["TR_LIMIT"] = u"3";
    p.config.erase("TR_MULTI");
    w.RepaintPanes();
    EXPECT_EQ(candle->ladder.limit, 3);
    EXPECT_EQ(candle->ladder.multi, 4);
}

// What the window shows beside the cursor: each guide line's visibility, the value and date labels.
struct Guides {
    bool vertical = false, horizontal = false;
    QString value, date;
    bool operator==(const Guides&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Guides& g)
{
    return os << "{V " << g.vertical << ", H " << g.horizontal << ", value \"" << g.value.toStdString() << "\", date \""
              << g.date.toStdString() << "\"}";
}

Guides GuidesOf(const CPopOVChart& w)
{
    // A label with an empty text is hidden.
    return {w.crossV->isVisible(), w.crossH->isVisible(), w.valueTip->isVisible() ? w.valueTip->Text() : QString(),
            w.dateTip->isVisible() ? w.dateTip->Text() : QString()};
}

TEST(PopOVChart, EachToolShowsItsOwnGuideAndLabelsWhileTheCursorMoves)
{
    Popout p;
    p.Select(u"005930", u"삼성전자");
    p.Post(3011, Answer(10, Days(80)));
    CPopOVChart& w = *p.window;
    COVBaseChart* candle = w.candlePane;
    COVBaseChart* volume = w.lowerPane;
    const QRect candlePlot = w.PlotOf(candle), volumePlot = w.PlotOf(volume);
    const QPoint overCandle(candlePlot.center().x(), candlePlot.top() + candlePlot.height() / 3);
    const QPoint overVolume(candlePlot.center().x(), volumePlot.bottom() - 5);
    const QPoint overO = w.OChart()->geometry().center();
    auto value = [&](COVBaseChart* pane, QPoint at) {
        const QPoint local = pane->mapFrom(&w, at);
        return Commas(pane->ValueAtPoint(local.x(), local.y()));
    };
    const QString price = value(candle, overCandle), shares = value(volume, overVolume);
    const QString date = [&] {
        auto& s = w.Model()->Series();
        std::scoped_lock hold(s);
        return DateTipText(*candle->TickAtX(candle->mapFrom(&w, overCandle).x()), "D");
    }();
    ASSERT_FALSE(price.isEmpty());
    ASSERT_NE(shares, QStringLiteral("0"));

    const QColor grey(128, 128, 128), red(207, 0, 0), blue(0, 0, 184);
    struct Case {
        int tool;
        QPoint at;
        Guides shown;
    };
    const Case cases[] = {
        // The pointer: both lines, the date under the volume plot and the value at the axis.
        {CPopOVChart::kPointer, overCandle, {true, true, price, date}},
        {CPopOVChart::kPointer, overVolume, {true, true, shares, date}},
        {CPopOVChart::kHorizontal, overCandle, {false, true, price, {}}},
        {CPopOVChart::kHorizontal, overVolume, {false, true, shares, {}}},
        {CPopOVChart::kHorizontal, overO, {}},
        // The multi-buy line is placed on the candle plot only: over the volume only its label.
        {CPopOVChart::kMultiBuy, overCandle, {false, true, price, {}}},
        {CPopOVChart::kMultiBuy, overVolume, {false, false, shares, {}}},
        {CPopOVChart::kVertical, overCandle, {true, false, {}, date}},
        {CPopOVChart::kVertical, overVolume, {true, false, {}, date}},
        {CPopOVChart::kVertical, overO, {}},
        // The segment shows nothing until a drag.
        {CPopOVChart::kSegment, overCandle, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tool " << c.tool << " at " << c.at.x() << "," << c.at.y());
        ovp::SendMessage(w.handle(), ov::WM_COMMAND, static_cast<ovp::WPARAM>(c.tool), 0);
        // A cursor that rests on a candle would show the pointer's bar tooltip instead.
        w.lastCursor = {-1, -1};
        w.TrackCursor(c.at);
        EXPECT_EQ(GuidesOf(w), c.shown);
        EXPECT_FALSE(w.barTip->isVisible());
        EXPECT_EQ(w.OverPlots(), c.at != overO);
        EXPECT_EQ(w.crossH->color, c.tool == CPopOVChart::kPointer    ? grey
                                   : c.tool == CPopOVChart::kMultiBuy ? red
                                                                      : blue);
        if (c.shown.vertical) {
            // Under the pointer the vertical line crosses the O chart too; a tool's stops at the
            // bottom of the volume plot, above its dates.
            const int bottom = c.tool == CPopOVChart::kPointer ? w.OChart()->geometry().bottom() : volumePlot.bottom();
            EXPECT_EQ(w.crossV->geometry().top(), candlePlot.top());
            EXPECT_EQ(w.crossV->geometry().bottom(), bottom);
            EXPECT_EQ(w.crossV->geometry().left(), c.at.x());
        }
        if (!c.shown.date.isEmpty()) {
            // The date in the volume pane's time strip, under the plot.
            EXPECT_GT(w.dateTip->geometry().top(), volumePlot.bottom());
            EXPECT_LE(w.dateTip->geometry().bottom(), volume->geometry().bottom());
        }
        if (!c.shown.value.isEmpty()) {
            EXPECT_EQ(w.valueTip->x(), candlePlot.right() + 3);
        }
        if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"); dir && c.at == overCandle)
            w.grab().save(QString::fromUtf8(dir) + QStringLiteral("/popout-guide-%1.png").arg(c.tool));
    }
    // Over the O chart the pointer shows the horizontal line and the percent only.
    ovp::SendMessage(w.handle(), ov::WM_COMMAND, CPopOVChart::kPointer, 0);
    w.TrackCursor(overCandle);
    Mouse(w.OChart(), QEvent::MouseMove, w.OChart()->mapFrom(&w, overO));
    const Guides onO = GuidesOf(w);
    EXPECT_FALSE(onO.vertical);
    EXPECT_TRUE(onO.horizontal);
    EXPECT_TRUE(onO.value.endsWith(QStringLiteral("％"))) << onO;
    EXPECT_EQ(onO.date, QString());

    // A segment drag: the pane it started in draws the rubber band from the press to the cursor,
    // the labels tell the value and the bar under the cursor, no guide line shows.
    ovp::SendMessage(w.handle(), ov::WM_COMMAND, CPopOVChart::kSegment, 0);
    const QPoint from = candle->mapFrom(&w, overCandle);
    const QPoint to(from.x() + candlePlot.width() / 5, from.y() + candlePlot.height() / 3);
    Mouse(candle, QEvent::MouseButtonPress, from);
    w.TrackCursor(overCandle);
    EXPECT_EQ(GuidesOf(w), Guides{}) << "nothing before the cursor moves";
    Mouse(candle, QEvent::MouseMove, to);
    const QPoint toWindow = candle->mapTo(&w, to);
    w.TrackCursor(toWindow);
    EXPECT_TRUE(candle->Measuring());
    EXPECT_EQ(candle->MeasureAnchor(), from);
    EXPECT_EQ(candle->MeasureLast(), to);
    const QString toDate = [&] {
        auto& s = w.Model()->Series();
        std::scoped_lock hold(s);
        return DateTipText(*candle->TickAtX(to.x()), "D");
    }();
    EXPECT_EQ(GuidesOf(w), (Guides{false, false, value(candle, toWindow), toDate}));
    // The band's labels: the value at the press with the change to the cursor, the value there.
    const auto [first, second] =
        COVBaseChart::MeasureLabels(candle->ValueAtPoint(from.x(), from.y()), candle->ValueAtPoint(to.x(), to.y()));
    EXPECT_TRUE(first.contains(u'%'));
    EXPECT_LT(candle->measureLabelRect1.right(), from.x()) << "the press's label lies away from the cursor";
    EXPECT_GT(candle->measureLabelRect2.left(), to.x());
    const QImage band = candle->grab().toImage();
    const QPoint mid = (from + to) / 2;
    int inked = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            inked += band.pixelColor(mid + QPoint(dx, dy)) == blue;
    EXPECT_GT(inked, 0) << "no rubber band half way";
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        w.grab().save(QString::fromUtf8(dir) + QStringLiteral("/popout-guide-segment-drag.png"));
    Mouse(candle, QEvent::MouseButtonRelease, to);
    EXPECT_FALSE(candle->Measuring());
    ASSERT_EQ(candle->chartLines.size(), 1u);
    EXPECT_EQ(candle->chartLines[0].type, u'L');

    // The tool's cursor over the plot, the arrow over the axis.
    const QPoint axis(candle->Layout().valueAxis.left + 10, from.y());
    Mouse(candle, QEvent::MouseMove, axis);
    EXPECT_EQ(candle->cursor().shape(), Qt::ArrowCursor);
    Mouse(candle, QEvent::MouseMove, from);
    EXPECT_NE(candle->cursor().shape(), Qt::ArrowCursor);
    // No segment starts on a value axis; the right button there keeps the tool; over a plot it
    // returns to the pointer.
    Mouse(candle, QEvent::MouseButtonPress, axis);
    EXPECT_FALSE(candle->Measuring());
    Mouse(candle, QEvent::MouseButtonRelease, axis);
    Mouse(candle, QEvent::MouseButtonPress, axis, Qt::RightButton);
    EXPECT_EQ(w.Tool(), CPopOVChart::kSegment);
    Mouse(candle, QEvent::MouseButtonPress, from, Qt::RightButton);
    EXPECT_EQ(w.Tool(), CPopOVChart::kPointer);
    EXPECT_EQ(GuidesOf(w), Guides{}) << "the tool's labels went with it";
}

TEST(PopOVChart, DeleteTakesTheNewestLineOfThePlotUnderTheCursorWhereverTheKeysWere)
{
    Popout p;
    p.Select(u"005930", u"삼성전자");
    p.Post(3011, Answer(10, Days(80)));
    CPopOVChart& w = *p.window;
    w.activateWindow();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return w.isActiveWindow(); }));
    COVBaseChart* candle = w.candlePane;
    COVBaseChart* volume = w.lowerPane;
    const Box plot = candle->Layout().plot;
    const QPoint onCandle(plot.left + plot.Width() / 2, plot.top + plot.Height() / 2);
    const QPoint onVolume(onCandle.x(), volume->Layout().plot.top + 10);
    // The count edit has the keys; a press on the candle plot draws and takes them.
    w.CountEdit()->setFocus();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return QApplication::focusWidget() == w.CountEdit(); }));
    ovp::SendMessage(w.handle(), ov::WM_COMMAND, CPopOVChart::kHorizontal, 0);
    Mouse(candle, QEvent::MouseButtonPress, onCandle);
    Mouse(candle, QEvent::MouseButtonPress, onCandle + QPoint(0, 20));
    Mouse(volume, QEvent::MouseButtonPress, onVolume);
    ASSERT_EQ(candle->chartLines.size(), 2u);
    ASSERT_EQ(volume->chartLines.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), &w);
    const std::int64_t first = candle->chartLines[0].price1;
    const auto del = [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &key);
    };
    struct Case {
        QWidget* pane;
        QPoint at;
        std::size_t candleLeft, volumeLeft;
    };
    const Case cases[] = {
        {candle, onCandle, 1, 1},
        {volume, onVolume, 1, 0},
        // Over the O chart, nothing.
        {w.OChart(), QPoint(30, w.OChart()->height() / 2), 1, 0},
    };
    for (const Case& c : cases) {
        QCursor::setPos(c.pane->mapToGlobal(c.at));
        if (QCursor::pos() != c.pane->mapToGlobal(c.at))
            GTEST_SKIP() << "this platform does not move the cursor";
        del();
        EXPECT_EQ(candle->chartLines.size(), c.candleLeft);
        EXPECT_EQ(volume->chartLines.size(), c.volumeLeft);
    }
    EXPECT_EQ(candle->chartLines[0].price1, first) << "the newest goes first";
}

}  // namespace
}  // namespace ovui::charts
