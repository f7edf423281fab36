// The popup base (placement, ESC, OK, AUTOEXIT, the modeless copy and the main window's notices,
// the resize hit test) and the skinned controls (bitmap button faces, toggle and press offset,
// round-button shades, number edits), with grabs where the look is the behaviour.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "common/link/WindowMessages.h"
#include "common/ui/CBasePopWnd.h"
#include "common/ui/CBitButton.h"
#include "common/ui/CColorEdit.h"
#include "common/ui/CMAButton.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/COVCombo.h"
#include "common/ui/COVComboBox.h"
#include "common/ui/COVDateTimeCtrl.h"
#include "common/ui/COVEdit.h"
#include "common/ui/COVScrollBar.h"
#include "common/ui/COVSliderCtrl.h"
#include "common/ui/COVSpinCtrl.h"
#include "common/ui/COVVisualManager.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/CommonResources.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/FrameBorder.h"
#include "common/ui/QtColor.h"
#include "platform/clock/Clock.h"
#include "platform/testing/OffscreenWindow.h"

namespace ov {
namespace {
using namespace std::chrono_literals;

// A window that records the messages the controls and popups send it.
class Recorder : public ovp::WidgetWindow {
public:
    std::vector<std::pair<ovp::UINT, ovp::WPARAM>> got;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (msg == WM_COMMAND || msg == link::UM_POPUP_OPENED || msg == link::UM_POPUP_CLOSED)
            got.emplace_back(msg, w);
        return WidgetWindow::WindowProc(msg, w, l);
    }
};

class TitledPopup : public CBasePopWnd {
public:
    using CBasePopWnd::CBasePopWnd;
    int autoExits = 0;

protected:
    void OnAutoExit() override { ++autoExits; }
    void paintEvent(QPaintEvent* e) override
    {
        CBasePopWnd::paintEvent(e);
        QPainter p(this);
        DrawCaption(p, QStringLiteral("매매전략설정"));
        p.setFont(QFont(QStringLiteral("굴림"), 9));
        p.drawText(bodyRect.adjusted(10, 10, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("목표가 5% 손절가 -3%"));
    }
};

void SaveShot(const QImage& img, const char* name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        img.save(QString::fromUtf8(dir) + "/" + name);
}

void SendKey(QWidget* to, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &press);
}

TEST(PopupBase, PlacementTable)
{
    ovp::test::OffscreenApp();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char16_t* packet;
        QRect expected;  // a null rect: centred with that size
        QSize size;
    };
    const Case cases[] = {
        {u"<PKT><WW>300</WW><HH>200</HH></PKT>", QRect(), QSize(300, 200)},
        {u"<PKT><WW>300</WW><HH>200</HH><XX>0</XX><YY>10</YY></PKT>", QRect(0, 10, 300, 200), {}},
        {u"<PKT><XX>40</XX><YY>50</YY></PKT>", QRect(40, 50, 500, 500), {}},
        {u"<PKT></PKT>", QRect(), QSize(500, 500)},
    };
    for (const auto& c : cases) {
        TitledPopup popup;
        popup.CreatePopup(QRect(0, 0, 10, 10), nullptr, "OV-POPUP");
        popup.ApplyPacket(Packet(c.packet));
        if (c.expected.isNull()) {
            EXPECT_EQ(popup.size(), c.size);
            EXPECT_EQ(popup.pos(), screen.center() - QPoint(c.size.width() / 2, c.size.height() / 2));
        } else {
            EXPECT_EQ(popup.geometry(), c.expected);
        }
        // The caption and the close button at its right end.
        EXPECT_EQ(popup.captionRect, QRect(0, 0, popup.width(), 23));
        EXPECT_EQ(popup.bodyRect.top(), 23);
        EXPECT_EQ(popup.exitButton->geometry(), QRect(popup.width() - 17, 0, 17, 16));
    }
}

TEST(PopupBase, ModelessKeepsACopyAndTellsTheMainWindow)
{
    ovp::test::Offscreen<Recorder> main;
    auto popup = std::make_unique<TitledPopup>(main.handle());
    popup->CreatePopup(QRect(0, 0, 10, 10), nullptr, "OV-POPUP");
    Packet callers(u"<PKT><WW>240</WW><HH>120</HH><MSG>10%</MSG></PKT>");
    const auto before = callers.GetText();
    popup->ApplyPacket(callers);
    EXPECT_EQ(popup->packet->GetTag("MSG"), u"10％");
    EXPECT_EQ(callers.GetText(), before);
    EXPECT_NE(popup->packet, &callers);
    const auto hwnd = popup->handle().value;
    // The close button closes a modeless popup through WM_CLOSE.
    ovp::SendMessage(popup->handle(), WM_COMMAND, CBasePopWnd::kExitButtonId & 0xFFFF, 0);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !popup->isVisible(); }));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return main->got.size() >= 2; }));
    EXPECT_EQ(main->got[0], std::make_pair(link::UM_POPUP_OPENED, static_cast<ovp::WPARAM>(hwnd)));
    EXPECT_EQ(main->got[1], std::make_pair(link::UM_POPUP_CLOSED, static_cast<ovp::WPARAM>(hwnd)));
}

TEST(PopupBase, ModalResultsEscOkAndTheCloseButton)
{
    ovp::test::Offscreen<Recorder> main;
    enum class Act { EscOnPopup, EscInEdit, Ok, CloseButton };
    struct Case {
        Act act;
        int result;
    };
    for (const auto& c :
         {Case{Act::EscOnPopup, 2}, Case{Act::EscInEdit, 2}, Case{Act::Ok, 1}, Case{Act::CloseButton, 2}}) {
        TitledPopup popup(main.handle());
        auto* edit = new QLineEdit(&popup);
        Packet p(u"<PKT><WW>300</WW><HH>200</HH></PKT>");
        QTimer::singleShot(0, [&] {
            // A modal popup shows the arrow of its own.
            EXPECT_TRUE(popup.testAttribute(Qt::WA_SetCursor));
            EXPECT_EQ(popup.cursor().shape(), Qt::ArrowCursor);
            switch (c.act) {
            case Act::EscOnPopup:
                SendKey(&popup, Qt::Key_Escape);
                break;
            case Act::EscInEdit:
                edit->setFocus();
                SendKey(edit, Qt::Key_Escape);  // the edit leaves it to the popup, which ends
                if (popup.isVisible())
                    popup.EndOK();
                break;
            case Act::Ok:
                p.SetTag("RESULT", u"written");
                popup.EndOK();
                break;
            case Act::CloseButton:
                ovp::SendMessage(popup.handle(), WM_COMMAND, CBasePopWnd::kExitCommand, 0);
                break;
            }
        });
        QTimer::singleShot(3000, &popup, [&] { popup.EndOK(); });  // never hang the suite
        EXPECT_EQ(popup.DoModalPacket(p, main.get(), false), c.result) << static_cast<int>(c.act);
        EXPECT_TRUE(main->isEnabled());
        EXPECT_FALSE(popup.isVisible());
    }
    // A modal popup does not register with the main window.
    ovp::test::ServeFor(0ms);
    EXPECT_TRUE(main->got.empty());
}

TEST(PopupBase, ModalClosedAsAWindowEndsAsCancel)
{
    ovp::test::Offscreen<Recorder> main;
    enum class How { CloseCall, WmClosePosted, WmCloseFromAnotherThread };
    for (const How how : {How::CloseCall, How::WmClosePosted, How::WmCloseFromAnotherThread}) {
        TitledPopup popup(main.handle());
        Packet p(u"<PKT><WW>300</WW><HH>200</HH></PKT>");
        std::thread closer;
        QTimer::singleShot(0, [&] {
            switch (how) {
            case How::CloseCall:
                popup.close();  // the window manager's close
                break;
            case How::WmClosePosted:
                ovp::PostMessage(popup.handle(), ovp::WM_CLOSE);
                break;
            case How::WmCloseFromAnotherThread:
                closer = std::thread([h = popup.handle()] { ovp::PostMessage(h, ovp::WM_CLOSE); });
                break;
            }
        });
        QTimer::singleShot(3000, &popup, [&] { popup.EndOK(); });  // never hang the suite
        EXPECT_EQ(popup.DoModalPacket(p, main.get(), false), 2) << static_cast<int>(how);
        if (closer.joinable())
            closer.join();
        EXPECT_TRUE(main->isEnabled());
        EXPECT_FALSE(popup.isVisible());
    }
    ovp::test::ServeFor(0ms);
    EXPECT_TRUE(main->got.empty());  // still no notice for a modal popup
}

TEST(PopupBase, EscOnThePopupAfterAKeyTypedIntoAnEdit)
{
    ovp::test::Offscreen<Recorder> main;
    TitledPopup popup(main.handle());
    auto* edit = new QLineEdit(&popup);
    Packet p(u"<PKT><WW>300</WW><HH>200</HH></PKT>");
    // The platform builds its key events in one place, so the next key has the address of the
    // last one: one storage for both keys shows it.
    std::optional<QKeyEvent> key;
    QTimer::singleShot(0, [&] {
        edit->setFocus();
        key.emplace(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(edit, &*key);  // the edit takes it
        EXPECT_EQ(edit->text(), QStringLiteral("a"));
        popup.setFocus();  // a click on the popup's body
        key.emplace(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&popup, &*key);
    });
    QTimer::singleShot(3000, &popup, [&] { popup.EndOK(); });  // never hang the suite
    EXPECT_EQ(popup.DoModalPacket(p, main.get(), false), 2);
}

// A popup whose default command (a dialog's default button) ends it as OK.
class DefaultButtonPopup : public TitledPopup {
public:
    using TitledPopup::TitledPopup;
    int commands = 0;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (msg == WM_COMMAND && w == 120) {
            ++commands;
            EndOK();
            return 0;
        }
        return TitledPopup::WindowProc(msg, w, l);
    }
};

TEST(PopupBase, EnterGivesTheDefaultCommandFromThePopupOrAnEdit)
{
    ovp::test::Offscreen<Recorder> main;
    struct Case {
        int defaultCommand;
        bool inEdit;
        int result;
        int commands;
    };
    for (const auto& c : {Case{120, false, 1, 1}, Case{120, true, 1, 1}, Case{0, false, 2, 0}, Case{0, true, 2, 0}}) {
        DefaultButtonPopup popup(main.handle());
        popup.defaultCommand = c.defaultCommand;
        auto* edit = new QLineEdit(&popup);
        Packet p(u"<PKT><WW>300</WW><HH>200</HH></PKT>");
        QTimer::singleShot(0, [&] {
            if (c.inEdit)
                edit->setFocus();
            SendKey(c.inEdit ? static_cast<QWidget*>(edit) : &popup, Qt::Key_Return);
            // Without a default command Enter does nothing; ESC ends it then.
            if (popup.isVisible())
                SendKey(&popup, Qt::Key_Escape);
        });
        QTimer::singleShot(3000, &popup, [&] { popup.EndCancel(); });  // never hang the suite
        EXPECT_EQ(popup.DoModalPacket(p, main.get(), false), c.result) << c.defaultCommand << c.inEdit;
        EXPECT_EQ(popup.commands, c.commands);
    }
}

// A modal popup disables its parent, which sends the focus of the parent's window on to the next
// control outside the parent (here a bitmap button, as the main view's exit button). Enter that
// ends the popup goes down on the popup; its release then comes to whatever holds the focus, and
// a later Enter goes there too: neither may press that button, and the focus is back where the
// user left it.
TEST(PopupBase, EnterThatEndsAPopupPressesNothingBehindIt)
{
    ovp::test::Offscreen<Recorder> main;
    main->setGeometry(0, 0, 400, 300);
    auto* panel = new QWidget(main.get());
    panel->setGeometry(0, 0, 200, 100);
    auto* edit = new QLineEdit(panel);
    auto* exit = new CBitButton(main.get(), main.handle(), 104);
    exit->LoadFaceBitmap(IDB_COMBO_ARROW);
    exit->move(300, 0);
    panel->show();
    exit->show();
    main->activateWindow();
    edit->setFocus();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return QApplication::focusWidget() == edit; }));

    DefaultButtonPopup popup(main.handle());
    popup.defaultCommand = 120;
    Packet p(u"<PKT><WW>300</WW><HH>200</HH></PKT>");
    QTimer::singleShot(0, [&] {
        // On a desktop the popup's activation comes after the parent is disabled, so the focus of
        // the main window moves on to the next control (here the button); the offscreen platform
        // activates at once, so the move is made here as the desktop makes it.
        exit->setFocus();
        SendKey(&popup, Qt::Key_Return);
        // The release of that Enter comes to the control that holds the focus behind the popup.
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(exit, &up);
    });
    QTimer::singleShot(3000, &popup, [&] { popup.EndCancel(); });  // never hang the suite
    ASSERT_EQ(popup.DoModalPacket(p, panel, false), 1);
    ovp::test::ServeUntil([&] { return QApplication::focusWidget() == edit; }, 1s);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    if (QWidget* now = QApplication::focusWidget()) {  // the user's next Enter
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent again(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(now, &down);
        QCoreApplication::sendEvent(now, &again);
    }
    ovp::test::ServeFor(0ms);
    EXPECT_TRUE(main->got.empty()) << main->got.size();
}

TEST(PopupBase, AutoExitOnTheClock)
{
    ovp::test::OffscreenApp();
    ovp::ManualClock clock(1000);
    ovp::SetClockForTesting(&clock);
    {
        TitledPopup none;
        none.CreatePopup(QRect(0, 0, 10, 10), nullptr, "OV-POPUP");
        none.ApplyPacket(Packet(u"<PKT><AUTOEXIT>0</AUTOEXIT></PKT>"));
        TitledPopup negative;
        negative.CreatePopup(QRect(0, 0, 10, 10), nullptr, "OV-POPUP");
        negative.ApplyPacket(Packet(u"<PKT><AUTOEXIT>-3</AUTOEXIT></PKT>"));
        TitledPopup three;
        three.CreatePopup(QRect(0, 0, 10, 10), nullptr, "OV-POPUP");
        three.ApplyPacket(Packet(u"<PKT><AUTOEXIT>3</AUTOEXIT></PKT>"));
        clock.advance(2999ms);
        ovp::test::ServeFor(20ms);
        EXPECT_EQ(three.autoExits, 0);
        clock.advance(1ms);
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return three.autoExits == 1; }));
        clock.advance(60s);
        ovp::test::ServeFor(20ms);
        EXPECT_EQ(none.autoExits, 0);
        EXPECT_EQ(negative.autoExits, 0);
    }
    ovp::SetClockForTesting(nullptr);
}

TEST(PopupBase, ResizeHitTest)
{
    const QRect r(100, 100, 200, 100);  // x 100-299, y 100-199
    struct Case {
        QPoint p;
        int code;
    };
    const Case cases[] = {
        {{150, 150}, HTCLIENT},      {{100, 100}, HTTOPLEFT}, {{299, 100}, HTTOPRIGHT}, {{100, 199}, HTBOTTOMLEFT},
        {{299, 199}, HTBOTTOMRIGHT}, {{150, 101}, HTTOP},     {{150, 198}, HTBOTTOM},   {{101, 150}, HTLEFT},
        {{298, 150}, HTRIGHT},       {{103, 101}, HTTOP},     {{50, 50}, HTNOWHERE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CBasePopWnd::HitTestResizeBorder(r, c.p), c.code) << c.p.x() << "," << c.p.y();
    // Too low a window: top and bottom bands meet.
    EXPECT_EQ(CBasePopWnd::HitTestResizeBorder(QRect(0, 0, 100, 4), QPoint(50, 2)), HTNOWHERE);
}

TEST(PopupBase, ModelessKeepsTheDefaultCursor)
{
    ovp::test::OffscreenApp();
    TitledPopup popup;
    popup.CreatePopup(QRect(0, 0, 10, 10), nullptr, "OV-POPUP");
    popup.ApplyPacket(Packet(u"<PKT><WW>100</WW><HH>80</HH></PKT>"));
    EXPECT_FALSE(popup.testAttribute(Qt::WA_SetCursor));
}

TEST(PopupBase, ResizableBordersShowTheSizingCursor)
{
    ovp::test::OffscreenApp();
    struct Case {
        QPoint at;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {{1, 50}, Qt::SizeHorCursor},    {{198, 50}, Qt::SizeHorCursor}, {{100, 1}, Qt::SizeVerCursor},
        {{100, 98}, Qt::SizeVerCursor},  {{0, 0}, Qt::SizeFDiagCursor},  {{199, 99}, Qt::SizeFDiagCursor},
        {{199, 0}, Qt::SizeBDiagCursor}, {{0, 99}, Qt::SizeBDiagCursor},
    };
    TitledPopup popup;
    popup.CreatePopup(QRect(0, 0, 10, 10), nullptr, "OV-POPUP");
    popup.ApplyPacket(Packet(u"<PKT><WW>200</WW><HH>100</HH><XX>5</XX><YY>5</YY><RESIZABLE>1</RESIZABLE></PKT>"));
    auto move = [&](QPoint at) {
        QMouseEvent ev(QEvent::MouseMove, at, popup.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&popup, &ev);
    };
    for (const auto& c : cases) {
        move(c.at);
        EXPECT_EQ(popup.cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(CBasePopWnd::EdgesOfHitCode(CBasePopWnd::HitTestResizeBorder(popup.rect(), c.at)) == Qt::Edges{},
                  false);
    }
    move({100, 50});  // inside: the default again
    EXPECT_EQ(popup.cursor().shape(), Qt::ArrowCursor);

    TitledPopup fixed;
    fixed.CreatePopup(QRect(0, 0, 10, 10), nullptr, "OV-POPUP");
    fixed.ApplyPacket(Packet(u"<PKT><WW>200</WW><HH>100</HH><XX>5</XX><YY>5</YY></PKT>"));
    QMouseEvent ev(QEvent::MouseMove, QPointF(1, 50), fixed.mapToGlobal(QPointF(1, 50)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(&fixed, &ev);
    EXPECT_EQ(fixed.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(fixed.testAttribute(Qt::WA_SetCursor));
}

TEST(SizableFrame, RegionPlacementAndBorder)
{
    // The region keeps 3 pixels of the thick frame on the left, right and bottom; the top uses the
    // left's cut, as the frames always did.
    struct RegionCase {
        int w, h, fx, fy;
        QRect region;
    };
    const RegionCase regions[] = {
        {1282, 842, 4, 4, QRect(QPoint(1, 1), QPoint(1280, 840))},
        {800, 600, 8, 8, QRect(QPoint(5, 5), QPoint(794, 594))},
        {300, 200, 3, 3, QRect(QPoint(0, 0), QPoint(299, 199))},
    };
    for (const auto& c : regions)
        EXPECT_EQ(SizableFrameRegion(c.w, c.h, c.fx, c.fy), c.region) << c.w << "x" << c.h << " frame " << c.fx;

    struct PlaceCase {
        QRect desktop;
        QRect frame;
    };
    const PlaceCase places[] = {
        {QRect(0, 0, 1920, 1080), QRect(319, 119, 1282, 842)},  // centred
        {QRect(0, 0, 1024, 1080), QRect(0, 119, 1024, 842)},    // narrower: full width at x 0
        {QRect(0, 0, 1920, 768), QRect(319, 0, 1282, 718)},     // lower: height less 50 at y 0
        {QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 718)},
    };
    for (const auto& c : places)
        EXPECT_EQ(ReplayFrameCreationRect(c.desktop), c.frame) << c.desktop.width() << "x" << c.desktop.height();

    // The thick frame is painted dark grey and the region masks the window.
    ovp::test::OffscreenApp();
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        DrawFrameBorder(p, img.rect(), 8, 6);
    }
    SaveShot(img, "frame-border.png");
    for (QPoint dark : {QPoint(0, 0), QPoint(7, 50), QPoint(192, 50), QPoint(100, 5), QPoint(100, 94)})
        EXPECT_EQ(img.pixelColor(dark), QColor(64, 64, 64)) << dark.x() << "," << dark.y();
    for (QPoint light : {QPoint(8, 6), QPoint(191, 93), QPoint(100, 50)})
        EXPECT_EQ(img.pixelColor(light), QColor(Qt::white)) << light.x() << "," << light.y();

    QWidget frame;
    frame.resize(400, 300);
    ApplySizableFrameRegion(frame, 8, 8);
    EXPECT_EQ(frame.mask().boundingRect(), QRect(QPoint(5, 5), QPoint(394, 294)));
}

TEST(PopupBase, LooksAsItShould)
{
    ovp::test::OffscreenApp();
    TitledPopup popup;
    popup.CreatePopup(QRect(0, 0, 10, 10), nullptr, "OV-POPUP");
    popup.ApplyPacket(Packet(u"<PKT><WW>320</WW><HH>160</HH><XX>10</XX><YY>10</YY></PKT>"));
    ovp::test::ServeFor(0ms);
    const QImage shot = popup.grab().toImage();
    SaveShot(shot, "popup.png");
    EXPECT_EQ(shot.pixelColor(100, 12), QColor(64, 64, 64));      // caption
    EXPECT_EQ(shot.pixelColor(200, 100), QColor(201, 192, 172));  // body
    EXPECT_EQ(shot.pixelColor(0, 100), QColor(64, 64, 64));       // frame
    EXPECT_EQ(shot.pixelColor(319 - 8, 1), QColor(64, 64, 64));   // close button, normal face
    // Light caption text was drawn.
    int white = 0;
    for (int x = 5; x < 120; ++x)
        for (int y = 5; y < 20; ++y)
            white += shot.pixelColor(x, y).lightness() > 160;
    EXPECT_GT(white, 20);
}

// A bitmap button takes its size from its face's header and decodes the face when it is first
// painted: a button hidden at start, and a face toggled away before it showed, cost no decoding.
TEST(SkinnedControls, BitButtonFacesAreDecodedWhenFirstPainted)
{
    const ovp::ResourceTable table("common", {{1, ovp::ResourceKind::Bitmap, "popup-exit.png"},
                                              {2, ovp::ResourceKind::Bitmap, "combo-arrow.png"}});
    ovp::test::Offscreen<Recorder> owner;
    CBitButton hidden(owner.get(), owner.handle(), 90, &table);
    hidden.hoverImage = true;
    hidden.LoadFaceBitmap(1);
    EXPECT_EQ(hidden.size(), QSize(17, 16));
    CBitButton toggle(owner.get(), owner.handle(), 91, &table);
    toggle.mode = 1;
    toggle.toggledBitmapId = 2;
    toggle.LoadFaceBitmap(1);
    toggle.Toggle();
    EXPECT_EQ(toggle.size(), QSize(18, 18));
    EXPECT_EQ(table.DecodedBitmaps(), 0u);

    toggle.show();
    const QImage drawn = toggle.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(table.DecodedBitmaps(), 1u);  // the face it shows, only
    EXPECT_EQ(drawn, CommonResources().Bitmap(IDB_COMBO_ARROW).toImage().convertToFormat(QImage::Format_RGB32));
    toggle.grab();
    EXPECT_EQ(table.DecodedBitmaps(), 1u);
}

TEST(SkinnedControls, BitButtonFacesToggleAndPressOffset)
{
    ovp::test::Offscreen<Recorder> owner;
    // Hover face: a 17 x 32 bitmap makes a 17 x 16 button; the hover half shows while hovering.
    CBitButton exit(owner.get(), owner.handle(), 77);
    exit.hoverImage = true;
    exit.LoadFaceBitmap(IDB_POPUP_EXIT);
    EXPECT_EQ(exit.size(), QSize(17, 16));
    EXPECT_EQ(exit.normalBitmapId, IDB_POPUP_EXIT);
    exit.show();
    exit.hovering = false;
    EXPECT_EQ(exit.grab().toImage().pixelColor(1, 1), QColor(64, 64, 64));
    exit.hovering = true;
    EXPECT_EQ(exit.grab().toImage().pixelColor(1, 1), QColor(200, 60, 50));

    // Toggle: faces switch on every Toggle; SetToggle with the current state does nothing.
    CBitButton toggle(owner.get(), owner.handle(), 78);
    toggle.mode = 1;
    toggle.disableWhenOn = true;
    toggle.LoadFaceBitmap(IDB_POPUP_EXIT);
    toggle.toggledBitmapId = IDB_COMBO_ARROW;
    toggle.SetToggle(0);
    EXPECT_EQ(toggle.toggleState, 0);
    toggle.Toggle();
    EXPECT_EQ(toggle.toggleState, 1);
    EXPECT_EQ(toggle.size(), QSize(18, 18));
    EXPECT_FALSE(toggle.isEnabled());
    toggle.SetToggle(0);
    EXPECT_EQ(toggle.size(), QSize(17, 32));
    EXPECT_TRUE(toggle.isEnabled());
    // A click flips the state and face and tells the owner; a press released off the button does
    // none of the three (its owner would keep a state the face no longer shows).
    toggle.show();
    auto release = [&](QPointF at) {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 5), toggle.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&toggle, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, toggle.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(&toggle, &up);
    };
    const std::size_t told = owner->got.size();
    release(QPointF(40, 50));
    EXPECT_EQ(toggle.toggleState, 0);
    EXPECT_EQ(toggle.size(), QSize(17, 32));
    EXPECT_EQ(owner->got.size(), told);
    release(QPointF(5, 5));
    EXPECT_EQ(toggle.toggleState, 1);
    EXPECT_EQ(toggle.size(), QSize(18, 18));
    ASSERT_EQ(owner->got.size(), told + 1);
    EXPECT_EQ(owner->got.back(), std::make_pair(WM_COMMAND, static_cast<ovp::WPARAM>(78)));

    // Mode 2: one pixel right and down while pressed, back exactly after the release; the click
    // reaches the owner.
    CBitButton press(owner.get(), owner.handle(), 79);
    press.mode = 2;
    press.LoadFaceBitmap(IDB_COMBO_ARROW);
    press.move(30, 40);
    press.show();
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(35, 45), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&press, &down);
    EXPECT_EQ(press.pos(), QPoint(31, 41));
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(36, 46), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(&press, &up);
    EXPECT_EQ(press.pos(), QPoint(30, 40));
    ASSERT_FALSE(owner->got.empty());
    EXPECT_EQ(owner->got.back(), std::make_pair(WM_COMMAND, static_cast<ovp::WPARAM>(79)));
}

// One button of each kind, telling the recorder: 81 bitmap, 82 round, 83 check square, 84 check box.
struct FourButtons {
    ovp::test::Offscreen<Recorder> owner;
    CBitButton* bit = new CBitButton(owner.get(), owner.handle(), 81);
    CRoundButton* round = new CRoundButton(QStringLiteral("매수"), owner.get(), owner.handle(), 82);
    CMAButton* ma = new CMAButton(owner.get(), owner.handle(), 83);
    COVCheckbox* check = new COVCheckbox(QStringLiteral("자동"), owner.get(), owner.handle(), 84);
    FourButtons() { bit->LoadFaceBitmap(IDB_COMBO_ARROW); }
};

// The buttons are reached by Tab and pressed from the keyboard when the key goes up: the bitmap
// buttons by Enter, the round and check buttons by Space (the round ones by Enter too); other keys
// do nothing; a check box toggles.
TEST(SkinnedControls, ButtonsArePressedFromTheKeyboard)
{
    FourButtons b;
    auto& owner = b.owner;
    CBitButton* bit = b.bit;
    CRoundButton* round = b.round;
    CMAButton* ma = b.ma;
    COVCheckbox* check = b.check;
    struct Case {
        QWidget* button;
        int key;
        int id;  // 0: no click
    };
    const Case cases[] = {
        {bit, Qt::Key_Space, 0},    {bit, Qt::Key_Return, 81}, {bit, Qt::Key_A, 0},        {round, Qt::Key_Space, 82},
        {round, Qt::Key_Enter, 82}, {ma, Qt::Key_Space, 83},   {check, Qt::Key_Space, 84}, {check, Qt::Key_Return, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NE(c.button->focusPolicy() & Qt::TabFocus, 0);
        owner->got.clear();
        QKeyEvent down(QEvent::KeyPress, c.key, Qt::NoModifier);
        QKeyEvent up(QEvent::KeyRelease, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(c.button, &down);
        QCoreApplication::sendEvent(c.button, &up);
        if (c.id == 0) {
            EXPECT_TRUE(owner->got.empty()) << &c - cases;
        } else {
            ASSERT_EQ(owner->got.size(), 1u) << &c - cases;
            EXPECT_EQ(owner->got[0], std::make_pair(WM_COMMAND, static_cast<ovp::WPARAM>(c.id))) << &c - cases;
        }
    }
    EXPECT_TRUE(check->GetCheck());
}

// A double click on a push button is one click: the owner is asked once (a popup the button
// opens opens once); two separate clicks are two.
TEST(SkinnedControls, ADoubleClickOnARoundButtonClicksOnce)
{
    ovp::test::Offscreen<Recorder> owner;
    auto* round = new CRoundButton(QStringLiteral("매매전략"), owner.get(), owner.handle(), 106);
    round->resize(58, 19);
    const QPointF at(10, 10);
    const auto mouse = [&](QEvent::Type type) {
        QMouseEvent e(type, at, round->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(round, &e);
    };
    // As the system delivers a double click: press, release, double click, release.
    mouse(QEvent::MouseButtonPress);
    mouse(QEvent::MouseButtonRelease);
    mouse(QEvent::MouseButtonDblClick);
    mouse(QEvent::MouseButtonRelease);
    EXPECT_EQ(owner->got.size(), 1u);
    mouse(QEvent::MouseButtonPress);
    mouse(QEvent::MouseButtonRelease);
    EXPECT_EQ(owner->got.size(), 2u);
}

// A button acts on a key's release only when it saw the key go down: a release whose press went
// to another window (Enter on a popup that closed on it) clicks nothing, nor one whose press came
// before the button lost the focus.
TEST(SkinnedControls, AReleaseWithoutItsPressOnTheButtonClicksNothing)
{
    FourButtons b;
    auto& owner = b.owner;
    CBitButton* bit = b.bit;
    CRoundButton* round = b.round;
    CMAButton* ma = b.ma;
    COVCheckbox* check = b.check;
    struct Case {
        QWidget* button;
        int key;
        bool pressedThenFocusLost;
    };
    const Case cases[] = {
        {bit, Qt::Key_Return, false}, {round, Qt::Key_Return, false}, {round, Qt::Key_Space, false},
        {ma, Qt::Key_Space, false},   {check, Qt::Key_Space, false},  {bit, Qt::Key_Return, true},
        {round, Qt::Key_Space, true}, {check, Qt::Key_Space, true},
    };
    for (const Case& c : cases) {
        owner->got.clear();
        if (c.pressedThenFocusLost) {
            QKeyEvent down(QEvent::KeyPress, c.key, Qt::NoModifier);
            QCoreApplication::sendEvent(c.button, &down);
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(c.button, &out);
        }
        QKeyEvent up(QEvent::KeyRelease, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(c.button, &up);
        EXPECT_TRUE(owner->got.empty()) << &c - cases;
    }
    EXPECT_FALSE(check->GetCheck());
}

TEST(SkinnedControls, ColourNumbersAreRedGreenBlue)
{
    // The high byte is no colour; a blue-green-red reading (as some toolkits keep them) would
    // swap red and blue.
    const struct {
        std::uint32_t rgb;
        QColor colour;
    } cases[] = {
        {0xFF0000, QColor(255, 0, 0)},     {0x0000FF, QColor(0, 0, 255)},   {0x123456, QColor(0x12, 0x34, 0x56)},
        {0xFFFFFF, QColor(255, 255, 255)}, {0xFF00FF00, QColor(0, 255, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToQColor(c.rgb), c.colour) << std::hex << c.rgb;
}

TEST(SkinnedControls, RoundButtonShadesAndLook)
{
    EXPECT_EQ(LighterShade(QColor(238, 227, 197)), QColor(255, 255, 227));
    EXPECT_EQ(LighterShade(QColor(224, 225, 0)), QColor(254, 255, 30));

    ovp::test::Offscreen<Recorder> owner;
    owner->resize(260, 60);
    owner->setStyleSheet("background: white");
    CRoundButton plain(QStringLiteral("매수\n주문"), owner.get(), owner.handle(), 1);
    plain.setGeometry(5, 5, 80, 40);
    CRoundButton checked(QStringLiteral("자동\n매매"), owner.get(), owner.handle(), 2);
    checked.setGeometry(90, 5, 80, 40);
    checked.SetCheck(true);
    CRoundButton tab(QStringLiteral("잔고"), owner.get(), owner.handle(), 3);
    tab.style = 1;
    tab.setGeometry(175, 5, 80, 40);
    plain.show();
    checked.show();
    tab.show();
    const QImage shot = owner.Grab();
    SaveShot(shot, "round-buttons.png");
    EXPECT_EQ(shot.pixelColor(5 + 3, 5 + 20), QColor(238, 227, 197));   // unchecked fill
    EXPECT_EQ(shot.pixelColor(90 + 3, 5 + 20), QColor(217, 198, 158));  // checked fill
}

TEST(SkinnedControls, EditNumbersAndGreying)
{
    ovp::test::OffscreenApp();
    COVEdit edit;
    edit.SetInt64(-1234567);
    EXPECT_EQ(edit.text(), QStringLiteral("-1,234,567"));
    edit.setText(QStringLiteral("1,234%"));
    EXPECT_EQ(edit.GetInt64(), 1234);
    edit.setText(QStringLiteral("12.5％"));
    EXPECT_NEAR(edit.GetDouble(), 12.501, 1e-9);

    edit.SetColors(QColor(255, 250, 240), Qt::black);
    edit.EnableEdit(false);
    edit.EnableEdit(false);  // the second call keeps the saved colour of the first
    EXPECT_EQ(edit.backColor, QColor(236, 236, 236));
    EXPECT_EQ(edit.savedBackColor, QColor(255, 250, 240));
    EXPECT_FALSE(edit.isEnabled());
    edit.EnableEdit(true);
    EXPECT_EQ(edit.backColor, QColor(255, 250, 240));
    EXPECT_TRUE(edit.isEnabled());
}

void ClickAt(QWidget* w, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

TEST(SkinnedControls, CheckSquaresBoxesAndRadiosDrawTheirStateAndTellTheOwner)
{
    ovp::test::Offscreen<Recorder> owner;
    owner->resize(300, 70);
    owner->setStyleSheet("background: white");
    CMAButton square(owner.get(), owner.handle(), 11);
    square.setGeometry(5, 5, 20, 20);
    CMAButton ticked(owner.get(), owner.handle(), 12);
    ticked.setGeometry(30, 5, 20, 20);
    ticked.SetCheck(true);
    COVCheckbox box(QStringLiteral("손절 사용"), owner.get(), owner.handle(), 13);
    box.setGeometry(60, 5, 110, 20);
    box.backColor = QColor(245, 240, 225);
    COVCheckbox boxOn(QStringLiteral("자동매수"), owner.get(), owner.handle(), 14);
    boxOn.setGeometry(60, 30, 110, 20);
    boxOn.SetCheck(true);
    COVCheckbox radio(QStringLiteral("시장가"), owner.get(), owner.handle(), 15);
    radio.style = 1;
    radio.setGeometry(180, 5, 110, 20);
    COVCheckbox radioOn(QStringLiteral("지정가"), owner.get(), owner.handle(), 16);
    radioOn.style = 1;
    radioOn.setGeometry(180, 30, 110, 20);
    radioOn.SetCheck(true);
    for (QWidget* w : std::initializer_list<QWidget*>{&square, &ticked, &box, &boxOn, &radio, &radioOn})
        w->show();

    const QImage shot = owner.Grab();
    SaveShot(shot, "check-controls.png");
    // The check square: dark outline, face fill, a white tick only when checked (a = 4: the tick's
    // first stroke runs from (4, 9) to (10, 17), four pixels wide).
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(50, 50, 50));
    EXPECT_EQ(shot.pixelColor(5 + 7, 5 + 13), square.faceColor);
    EXPECT_EQ(shot.pixelColor(30 + 7, 5 + 13), QColor(Qt::white));
    // The check box: outer frame 160 grey at the top left, inner 105, white inside; the tick's
    // middle stroke through (6, 8) only when checked; the item's own background around.
    EXPECT_EQ(shot.pixelColor(60 + 2, 5 + 3), QColor(160, 160, 160));
    EXPECT_EQ(shot.pixelColor(60 + 3, 5 + 4), QColor(105, 105, 105));
    EXPECT_EQ(shot.pixelColor(60 + 6, 5 + 8), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(60 + 6, 30 + 8), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(60 + 1, 5 + 1), QColor(245, 240, 225));
    // The radio button: the dot at the circle's centre only when on.
    EXPECT_EQ(shot.pixelColor(180 + 8, 5 + 9), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(180 + 8, 30 + 9), QColor(Qt::black));

    // Clicks: a square and a box flip, a radio button only turns on; each tells the owner.
    ClickAt(&square, {10, 10});
    ClickAt(&box, {8, 10});
    ClickAt(&box, {8, 10});
    ClickAt(&radioOn, {8, 10});
    EXPECT_TRUE(square.GetCheck());
    EXPECT_FALSE(box.GetCheck());
    EXPECT_TRUE(radioOn.GetCheck());
    std::vector<ovp::WPARAM> ids;
    for (const auto& [msg, w] : owner->got)
        if (msg == WM_COMMAND)
            ids.push_back(w);
    EXPECT_EQ(ids, (std::vector<ovp::WPARAM>{11, 13, 13, 16}));
}

TEST(SkinnedControls, ComboListsHaveRoomAndTheSkinnedComboDrawsItsSelection)
{
    EXPECT_EQ(COVCombo::DropRect(QRect(10, 10, 120, 20)), QRect(10, 10, 120, 100));
    EXPECT_EQ(COVCombo::DropRect(QRect(10, 10, 120, 150)), QRect(10, 10, 120, 150));

    ovp::test::Offscreen<Recorder> owner;
    owner->resize(300, 40);
    owner->setStyleSheet("background: white");
    COVComboBox combo(owner.get());
    combo.Create(QRect(10, 8, 150, 20));
    EXPECT_EQ(combo.geometry().top(), 8);
    EXPECT_EQ(combo.geometry().height() + combo.DropListHeight(), 100);
    combo.resize(150, 22);
    combo.frameColor = QColor(161, 131, 77);
    combo.addItems({QStringLiteral("관심그룹 1"), QStringLiteral("아주 긴 이름의 관심종목 그룹입니다 정말로 길어요")});
    EXPECT_EQ(combo.SetCurSelRedraw(5), -1);
    EXPECT_EQ(combo.SetCurSelRedraw(1), 1);
    combo.show();
    const QImage shot = owner.Grab();
    SaveShot(shot, "combo.png");
    EXPECT_EQ(shot.pixelColor(10, 8), QColor(161, 131, 77));  // the frame
    EXPECT_EQ(shot.pixelColor(12, 10), QColor(Qt::white));    // inside
    // The arrow bitmap sits at right - 20: its pixels are not all the white field.
    bool arrowDrawn = false;
    for (int x = 0; x < 18; ++x)
        for (int y = 0; y < 18; ++y)
            arrowDrawn |= shot.pixelColor(10 + 150 - 20 + x, 8 + 2 + y) != QColor(Qt::white);
    EXPECT_TRUE(arrowDrawn);
    // The text stops before the arrow (an ellipsis cuts it): the column just left of it is white.
    for (int y = 9; y < 8 + 21; ++y)
        EXPECT_EQ(shot.pixelColor(10 + 150 - 21, y), QColor(Qt::white)) << y;
}

TEST(SkinnedControls, ColourEditAndThePlainControlsUnderTheVisualManager)
{
    ovp::test::Offscreen<Recorder> owner;
    owner->resize(300, 120);
    COVVisualManager manager;
    CColorEdit edit(owner.get());
    edit.SetColors(QColor(255, 255, 204), QColor(200, 0, 0));
    edit.setGeometry(5, 5, 120, 22);
    edit.setText(QStringLiteral("메모 입력"));
    COVSpinCtrl spin(owner.get());
    spin.setRange(1, 10);
    spin.setValue(12);  // the plain control's rules: kept within its range
    spin.setGeometry(135, 5, 60, 22);
    COVDateTimeCtrl date(QDateTime(QDate(2026, 12, 14), QTime(9, 30)), owner.get());
    date.setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    date.setGeometry(5, 35, 150, 22);
    COVScrollBar bar(Qt::Horizontal, owner.get());
    bar.setRange(0, 100);
    bar.setValue(40);
    bar.setGeometry(5, 65, 200, 16);
    COVSliderCtrl slider(Qt::Horizontal, owner.get());
    slider.setRange(0, 10);
    slider.setValue(7);
    slider.setGeometry(5, 90, 200, 20);
    for (QWidget* w : std::initializer_list<QWidget*>{&edit, &spin, &date, &bar, &slider}) {
        w->setStyle(&manager);
        w->show();
    }
    EXPECT_EQ(spin.value(), 10);
    EXPECT_EQ(date.dateTime().toString(QStringLiteral("yyyyMMddHHmm")), QStringLiteral("202612140930"));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 255, 204));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(200, 0, 0));
    const QImage shot = owner.Grab();
    SaveShot(shot, "plain-controls.png");
    EXPECT_EQ(shot.pixelColor(5 + 110, 5 + 11), QColor(255, 255, 204));  // the edit's own background
}

}  // namespace
}  // namespace ov
