// The editable list's window under the offscreen platform: the records' colours and the header
// arrow in a grab, the owner-drawn highlight extents, GetCellRect scrolling a cell into view,
// double click and Tab editing through the line editor, Delete, a locked column's border, and the
// accelerator seam.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "common/tests/window_helpers.h"

#include "common/ui/CImageList.h"
#include "common/ui/CommonResources.h"
#include "common/ui/listctrl/ListCtrlExView.h"
#include "platform/testing/OffscreenWindow.h"

using namespace ov;
using namespace std::chrono_literals;

namespace {

void ListMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &e);
}

QRgb At(const QImage& shot, QPoint p)
{
    return shot.pixel(p) & 0xFFFFFF;
}

// A 300 x 120 list with a 120-pixel name column and two right-aligned 80-pixel columns.
void NameAndTwoFigures(ListCtrlExView& view, const QString& second, const QString& third)
{
    view.resize(300, 120);
    view.InsertColumn(QStringLiteral("종목명"), 120);
    view.InsertColumn(second, 80, 1);
    view.InsertColumn(third, 80, 1);
}

}  // namespace

TEST(ListCtrlExWindow, ColoursHeaderSortAndHighlight)
{
    CListCtrlEx list;
    ovp::test::Offscreen<ListCtrlExView> view(list);
    NameAndTwoFigures(*view, QStringLiteral("현재가"), QStringLiteral("대비"));
    list.InsertRow({u"삼성전자", u"71,000", u"500"});
    list.InsertRow({u"SK하이닉스", u"9,800", u"-20"});
    list.InsertRow({u"LG전자", u"120,500", u"0"});
    // A row colour, a column colour and a cell of its own.
    list.SetRowUserData(0, nullptr);
    list.GetRowRecord(0)->backColor = 0xFDEFF3;
    list.LockColumnWidth(2);
    list.FindColumnInfo(2)->backColor = 0xEAEAEA;
    list.AddCellInfo(2, 2);
    list.FindCellInfo(2, 2)->textColor = 0xE7110E;
    // 현재가 sorts as integers, ascending first.
    list.LockColumnWidth(1);
    list.FindColumnInfo(1)->sortFlags = 4;
    list.FindColumnInfo(1)->sortType = 1;
    ListMouse(view.get(), QEvent::MouseButtonPress, QPoint(160, 10));
    EXPECT_EQ(list.GetItemText(0, 0), u"SK하이닉스");
    EXPECT_EQ(list.HeaderArrow(1), 1);

    const QImage shot = view.Grab();
    windowtest::SaveGrab(shot, "listctrlex_colours.png");
    auto cell = [&](int row, int column) {
        return QPoint(column == 0 ? 3 : column == 1 ? 123 : 203, ListCtrlExView::kHeaderHeight + row * 20 + 2);
    };
    // Row 1 is now 삼성전자 (its own row colour); column 2 has the column's colour elsewhere; the
    // cell with only a text colour keeps the default back colour.
    EXPECT_EQ(At(shot, cell(1, 0)), 0xFDEFF3u);
    EXPECT_EQ(At(shot, cell(1, 2)), 0xFDEFF3u);
    EXPECT_EQ(At(shot, cell(0, 2)), 0xEAEAEAu);
    EXPECT_EQ(At(shot, cell(2, 0)), 0xFFFFFFu);
    EXPECT_EQ(At(shot, cell(2, 2)), 0xFFFFFFu);
    int red = 0;
    for (int x = 200; x < 280; ++x)
        for (int y = ListCtrlExView::kHeaderHeight + 40; y < ListCtrlExView::kHeaderHeight + 60; ++y)
            red += qRed(shot.pixel(x, y)) > 180 && qGreen(shot.pixel(x, y)) < 80;
    EXPECT_GT(red, 5);

    // Owner-drawn: the selected row's highlight covers the first column's text (extent 0), then
    // the whole row (extent 1).
    view->ownerDraw = true;
    view->showSelectionAlways = true;
    list.SetSelected(0, true);
    const QRgb highlight = view->palette().color(QPalette::Highlight).rgb() & 0xFFFFFF;
    QImage owner = view.Grab();
    EXPECT_EQ(At(owner, cell(0, 0)), highlight);
    EXPECT_NE(At(owner, cell(0, 1)), highlight);
    view->highlightExtent = 1;
    owner = view.Grab();
    windowtest::SaveGrab(owner, "listctrlex_owner_drawn.png");
    EXPECT_EQ(At(owner, cell(0, 1)), highlight);
    EXPECT_EQ(At(owner, cell(0, 2)), highlight);
    EXPECT_NE(At(owner, QPoint(290, cell(0, 0).y())), highlight);  // past the last column
    view->highlightExtent = 2;
    owner = view.Grab();
    EXPECT_EQ(At(owner, QPoint(290, cell(0, 0).y())), highlight);
}

TEST(ListCtrlExWindow, CellRectScrollsTheCellIntoView)
{
    CListCtrlEx list;
    ovp::test::Offscreen<ListCtrlExView> view(list);
    view->resize(200, ListCtrlExView::kHeaderHeight + 5 * ListCtrlExView::kRowHeight);
    for (int c = 0; c < 4; ++c)
        view->InsertColumn(QStringLiteral("C%1").arg(c), c == 3 ? 300 : 150);
    for (int r = 0; r < 40; ++r)
        list.InsertRow({u"a", u"b", u"c", u"d"});
    QRect rect;
    // Column 1 (150..300) ends past the client width: scrolled by its right edge less the width.
    ASSERT_TRUE(view->GetCellRect(0, 1, &rect));
    EXPECT_EQ(view->ScrollX(), 100);
    EXPECT_EQ(rect.left(), 50);
    EXPECT_EQ(rect.right(), 200 - 4 - 1);  // clipped to the client width less 4
    // Column 3 is wider than the client area: scrolled to its left edge.
    ASSERT_TRUE(view->GetCellRect(0, 3, &rect));
    EXPECT_EQ(view->ScrollX(), 450);
    EXPECT_EQ(rect.left(), 0);
    // Back to column 0: scrolled by its (negative) left edge.
    ASSERT_TRUE(view->GetCellRect(0, 0, &rect));
    EXPECT_EQ(view->ScrollX(), 0);
    // Row 30 made fully visible at the bottom; row 2 at the top.
    ASSERT_TRUE(view->GetCellRect(30, 0, &rect));
    EXPECT_EQ(view->FirstRow(), 26);
    EXPECT_EQ(rect.top(), ListCtrlExView::kHeaderHeight + 4 * ListCtrlExView::kRowHeight);
    ASSERT_TRUE(view->GetCellRect(2, 0, nullptr));
    EXPECT_EQ(view->FirstRow(), 2);
    EXPECT_FALSE(view->GetCellRect(40, 0, &rect));
    EXPECT_FALSE(view->GetCellRect(0, 4, &rect));
    // Small wheel turns (touchpads) add up to rows: eight turns of 15 are one notch, three rows.
    for (int i = 0; i < 8; ++i) {
        QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(0, -3), QPoint(0, -15),
                          Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
        QApplication::sendEvent(view.get(), &wheel);
    }
    EXPECT_EQ(view->FirstRow(), 5);
}

TEST(ListCtrlExWindow, EditingTabDeleteLockedBorderAndAccelerators)
{
    CListCtrlEx list;
    ovp::test::Offscreen<ListCtrlExView> view(list);
    NameAndTwoFigures(*view, QStringLiteral("수량"), QStringLiteral("가격"));
    list.InsertRow({u"삼성전자", u"10", u"71000"});
    list.InsertRow({u"LG전자", u"5", u"120500"});
    LineCellEditor editor(*view);
    list.listHead.editor = &editor;
    list.LockColumnWidth(0);
    list.FindColumnInfo(0)->head.readOnly = 1;  // names are not edited

    // A double click on a cell opens the editor over it; Enter writes the text back.
    const QPoint qty(120 + 40, ListCtrlExView::kHeaderHeight + 10);
    ListMouse(view.get(), QEvent::MouseButtonDblClick, qty);
    ASSERT_TRUE(editor.Edit()->isVisible());
    EXPECT_EQ(editor.Edit()->geometry(), QRect(120, ListCtrlExView::kHeaderHeight, 80, 20));
    EXPECT_EQ(editor.Edit()->text(), QStringLiteral("10"));
    windowtest::SaveGrab(view.Grab(), "listctrlex_editing.png");
    editor.Edit()->setText(QStringLiteral("12"));
    Press(editor.Edit(), Qt::Key_Return);
    EXPECT_FALSE(editor.Edit()->isVisible());
    EXPECT_EQ(list.GetItemText(0, 1), u"12");
    // A double click on a read-only cell opens nothing.
    ListMouse(view.get(), QEvent::MouseButtonDblClick, QPoint(10, ListCtrlExView::kHeaderHeight + 10));
    EXPECT_FALSE(editor.Edit()->isVisible());

    // Tab in the editor writes back and comes back to the list, which opens the next editable
    // cell (the read-only name of row 1 is skipped).
    list.BeginEdit(0, 2);
    editor.Edit()->setText(QStringLiteral("72000"));
    Press(editor.Edit(), Qt::Key_Tab);
    ovp::test::ServeFor(0ms);
    EXPECT_EQ(list.GetItemText(0, 2), u"72000");
    EXPECT_EQ(editor.Row(), 1);
    EXPECT_EQ(editor.Column(), 1);
    // Shift+Tab goes back to row 0's price.
    Press(editor.Edit(), Qt::Key_Backtab, Qt::ShiftModifier);
    ovp::test::ServeFor(0ms);
    EXPECT_EQ(editor.Row(), 0);
    EXPECT_EQ(editor.Column(), 2);
    Press(editor.Edit(), Qt::Key_Escape);
    EXPECT_FALSE(editor.Edit()->isVisible());

    // The locked column's border does not move; another column's does.
    ListMouse(view.get(), QEvent::MouseButtonPress, QPoint(120, 10));
    ListMouse(view.get(), QEvent::MouseMove, QPoint(160, 10));
    ListMouse(view.get(), QEvent::MouseButtonRelease, QPoint(160, 10), Qt::NoButton);
    EXPECT_EQ(view->ColumnWidth(0), 120);
    ListMouse(view.get(), QEvent::MouseButtonPress, QPoint(200, 10));
    ListMouse(view.get(), QEvent::MouseMove, QPoint(230, 10));
    ListMouse(view.get(), QEvent::MouseButtonRelease, QPoint(230, 10), Qt::NoButton);
    EXPECT_EQ(view->ColumnWidth(1), 110);

    // The accelerator seam gets the keys first.
    int offered = 0;
    view->accelerator = [&](const QKeyEvent& k) { return ++offered, k.key() == Qt::Key_F5; };
    list.deleteEnabled = 1;
    ListMouse(view.get(), QEvent::MouseButtonPress, QPoint(10, ListCtrlExView::kHeaderHeight + 30));
    ASSERT_TRUE(list.IsSelected(1));
    Press(view.get(), Qt::Key_F5);
    EXPECT_EQ(offered, 1);
    // Delete removes the selected row.
    Press(view.get(), Qt::Key_Delete);
    EXPECT_EQ(offered, 2);
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), u"삼성전자");
}

// Images: the state image, then the item's image ahead of the first column's text; an image
// column shows the row's image for that cell in place of its text; the images move with their
// rows when the list sorts.
TEST(ListCtrlExWindow, StateItemAndImageColumnImages)
{
    // Two 16-pixel images: 0 red, 1 blue.
    QPixmap strip(32, 16);
    strip.fill(Qt::red);
    {
        QPainter p(&strip);
        p.fillRect(16, 0, 16, 16, Qt::blue);
    }
    QPixmap states(16, 16);
    states.fill(Qt::green);

    CListCtrlEx list;
    ovp::test::Offscreen<ListCtrlExView> view(list);
    NameAndTwoFigures(*view, QStringLiteral("그림"), QStringLiteral("현재가"));
    view->SetImageList(strip, 16);
    view->SetStateImageList(states, 16);
    list.LockColumnWidth(1);
    list.FindColumnInfo(1)->imageColumn = 1;
    list.FindColumnInfo(1)->sortFlags = 1;  // ascending by its (hidden) text
    list.FindColumnInfo(1)->sortType = 1;
    list.InsertRow({u"삼성전자", u"2", u"71,000"});
    list.InsertRow({u"SK하이닉스", u"1", u"9,800"});
    list.SetStateImage(0, 1);
    list.SetItemImage(0, 0, 0);
    list.SetItemImage(0, 1, 1);
    list.SetItemImage(1, 1, 0);
    const int y0 = ListCtrlExView::kHeaderHeight + ListCtrlExView::kRowHeight / 2;
    const int y1 = y0 + ListCtrlExView::kRowHeight;

    QImage shot = view.Grab();
    windowtest::SaveGrab(shot, "listctrl_images.png");
    EXPECT_EQ(At(shot, {5, y0}), 0x00FF00u);        // the state image first
    EXPECT_EQ(At(shot, {21, y0}), 0xFF0000u);       // then the item's image
    EXPECT_EQ(At(shot, {125, y0 - 6}), 0x0000FFu);  // image column: row 0's image 1
    EXPECT_EQ(At(shot, {125, y1 - 6}), 0xFF0000u);  // row 1's image 0
    // No text in the image column: nothing dark past the image.
    for (int x = 150; x < 200; ++x)
        EXPECT_GT(qGray(shot.pixel(x, y0)), 200) << x;
    // Row 1 has no state or item image: its text starts at the left.
    EXPECT_NE(At(shot, {5, y1}), 0x00FF00u);

    // Sorting by the image column's text moves the images with the rows.
    ASSERT_EQ(list.SortByColumn(1), 1);
    EXPECT_EQ(list.GetItemText(0, 0), u"SK하이닉스");
    EXPECT_EQ(list.GetItemImage(0, 1), 0);
    EXPECT_EQ(list.GetStateImage(1), 1);
    shot = view.Grab();
    EXPECT_EQ(At(shot, {5, y1}), 0x00FF00u);
    EXPECT_EQ(At(shot, {125, y0 - 6}), 0xFF0000u);
}

namespace {

// Three 10 x 8 images: 0 red with a white (masked) left half, 1 blue, 2 white but a 2 x 2 green
// dot at (4, 3) (an overlay).
QPixmap ThreeImages()
{
    QPixmap strip(30, 8);
    strip.fill(Qt::white);
    QPainter p(&strip);
    p.fillRect(5, 0, 5, 8, Qt::red);
    p.fillRect(10, 0, 10, 8, Qt::blue);
    p.fillRect(24, 3, 2, 2, Qt::green);
    return strip;
}

}  // namespace

// The image list: images cut from a strip with white masked, taller cells transparent below the
// strip; drawing transparent, on a back colour, blended half (selected) or a quarter (focused)
// with the blend colour only where the image has pixels, and with an overlay image on top.
TEST(ImageList, MaskBlendAndOverlay)
{
    CImageList list;
    ASSERT_TRUE(list.Create(ThreeImages(), 10, 12, QColor(Qt::white)));
    EXPECT_EQ(list.GetImageCount(), 3);
    EXPECT_EQ(list.ImageSize(), QSize(10, 12));
    list.blendColor = QColor(0, 0, 255);
    EXPECT_TRUE(list.SetOverlayImage(2, 1));
    EXPECT_FALSE(list.SetOverlayImage(3, 1));   // no such image
    EXPECT_FALSE(list.SetOverlayImage(2, 16));  // overlays are 1..15
    EXPECT_EQ(list.OverlayImage(1), 2);
    EXPECT_EQ(list.OverlayImage(2), -1);

    struct Case {
        const char* what;
        int image;
        unsigned style;
        QPoint at;
        QColor want;  // alpha 0: transparent
    };
    using IL = CImageList;
    const QColor clear(0, 0, 0, 0);
    const Case cases[] = {
        {"masked half", 0, IL::ILD_TRANSPARENT, {1, 1}, clear},
        {"red half", 0, IL::ILD_TRANSPARENT, {7, 1}, QColor(255, 0, 0)},
        {"below the strip", 1, IL::ILD_TRANSPARENT, {5, 10}, clear},
        {"selected: half blue", 0, IL::ILD_SELECTED, {7, 1}, QColor(128, 0, 127)},
        {"selected keeps the mask", 0, IL::ILD_SELECTED, {1, 1}, clear},
        {"focused: a quarter blue", 0, IL::ILD_FOCUS, {7, 1}, QColor(191, 0, 64)},
        {"overlay on top", 1, IL::ILD_TRANSPARENT | IL::IndexToOverlayMask(1), {4, 3}, QColor(0, 255, 0)},
        {"overlay's mask shows the image",
         1,
         IL::ILD_TRANSPARENT | IL::IndexToOverlayMask(1),
         {1, 1},
         QColor(0, 0, 255)},
        {"selected overlay blends too", 0, IL::ILD_SELECTED | IL::IndexToOverlayMask(1), {4, 3}, QColor(0, 128, 127)},
        {"an unset overlay draws nothing", 0, IL::ILD_TRANSPARENT | IL::IndexToOverlayMask(2), {4, 3}, clear},
    };
    for (const Case& c : cases) {
        const QColor got = list.Rendered(c.image, c.style).pixelColor(c.at);
        if (c.want.alpha() == 0) {
            EXPECT_EQ(got.alpha(), 0) << c.what;
            continue;
        }
        EXPECT_EQ(got.alpha(), 255) << c.what;
        EXPECT_NEAR(got.red(), c.want.red(), 2) << c.what;
        EXPECT_NEAR(got.green(), c.want.green(), 2) << c.what;
        EXPECT_NEAR(got.blue(), c.want.blue(), 2) << c.what;
    }
    // Not transparent: the list's back colour behind the image.
    list.backColor = QColor(Qt::yellow);
    EXPECT_EQ(list.Rendered(0, IL::ILD_NORMAL).pixelColor(1, 1), QColor(Qt::yellow));
    EXPECT_EQ(list.Rendered(0, IL::ILD_TRANSPARENT).pixelColor(1, 1).alpha(), 0);
    // Out of range: nothing.
    EXPECT_TRUE(list.Rendered(3).isNull());
    EXPECT_TRUE(list.Rendered(-1).isNull());
    EXPECT_FALSE(CImageList().Create(QPixmap(), 10, 10, std::nullopt));

    // The badge strip as the stock list makes it: fifteen 30 x 25 images, white transparent.
    CImageList badges;
    ASSERT_TRUE(badges.Create(IDB_BADGES, 30, 25, QColor(Qt::white)));
    EXPECT_EQ(badges.GetImageCount(), 15);
    EXPECT_EQ(badges.ImageSize(), QSize(30, 25));
}

// An owner-drawn row's small image carries the row's overlay and shows blended with the
// selection colour while the row is highlighted.
TEST(ListCtrlExWindow, SmallImageOverlayAndSelectedBlend)
{
    CListCtrlEx list;
    ovp::test::Offscreen<ListCtrlExView> view(list);
    NameAndTwoFigures(*view, QStringLiteral("현재가"), QStringLiteral("대비"));
    view->ownerDraw = true;
    view->showSelectionAlways = true;
    QPalette pal = view->palette();
    pal.setColor(QPalette::Highlight, QColor(0, 0, 255));
    view->setPalette(pal);
    CImageList images;
    ASSERT_TRUE(images.Create(ThreeImages(), 10, 8, QColor(Qt::white)));
    images.SetOverlayImage(2, 1);
    view->SetImageList(images);
    list.InsertRow({u"삼성전자", u"71,000", u"500"});
    list.InsertRow({u"SK하이닉스", u"9,800", u"10"});
    list.SetItemImage(0, 0, 0);
    list.SetItemImage(1, 0, 0);
    list.SetItemOverlay(1, 1);
    EXPECT_EQ(list.GetItemOverlay(1), 1);
    EXPECT_EQ(list.GetItemOverlay(5), 0);
    list.SetSelected(0, true);
    const QImage shot = view.Grab();
    windowtest::SaveGrab(shot, "listctrl_overlay_blend.png");
    // Images start at the first column's left, centred in the 20-pixel row (6 px down).
    const int y0 = ListCtrlExView::kHeaderHeight + 6, y1 = y0 + ListCtrlExView::kRowHeight;
    const QColor selected = QColor(shot.pixel(7, y0 + 1));
    EXPECT_NEAR(selected.red(), 128, 2);  // red half blended with the blue highlight
    EXPECT_NEAR(selected.blue(), 127, 2);
    EXPECT_EQ(QColor(shot.pixel(7, y1 + 1)), QColor(255, 0, 0));  // not selected: plain red
    EXPECT_EQ(QColor(shot.pixel(4, y1 + 3)), QColor(0, 255, 0));  // its overlay's dot
    EXPECT_NE(QColor(shot.pixel(4, y0 + 3)), QColor(0, 255, 0));  // row 0 has no overlay
    // The text's highlight starts after the image (the label), so the whole name shows on it.
    EXPECT_EQ(QColor(shot.pixel(12, ListCtrlExView::kHeaderHeight + 2)), QColor(0, 0, 255));
    EXPECT_NE(QColor(shot.pixel(8, ListCtrlExView::kHeaderHeight + 2)), QColor(0, 0, 255));
}
