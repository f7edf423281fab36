/*
 * Builds a caption bar with four child buttons across the top of a frame and turns their commands
 * into window actions. Create gives the buttons provisional places and starts a timer; its first
 * tick, and later resizes of a visible bar, run LayoutButtons. Clicks come back to WindowProc as
 * WM_COMMAND, told apart by id.
 */
#include "common/ui/CMyTitleBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "common/link/WindowMessages.h"
#include "common/ui/CBitButton.h"
#include "common/ui/CommonResources.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/window/Messages.h"

namespace ov {

CMyTitleBar::CMyTitleBar() : ovp::WidgetWindow({}, "CMyTitleBar", nullptr) {}

CMyTitleBar::~CMyTitleBar()
{
    KillTimer(kLayoutTimer);
}

bool CMyTitleBar::Create(QWidget* frame, ovp::Hwnd ownerWindow, int, int)
{
    ownerFrame = frame;
    ownerWindow_ = ownerWindow;
    setParent(frame);
    setGeometry(0, 0, frame ? frame->width() : 1280, kHeight);
    // Qt then skips erasing the background, so paintEvent has to cover the whole bar; its fillRect
    // does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    icon = CommonResources().Bitmap(IDB_TITLE_ICON);

    const auto make = [this](int id, int bitmap, bool hover) {
        auto* b = new CBitButton(this, handle(), id);
        b->hoverImage = hover;
        b->LoadFaceBitmap(bitmap);
        return b;
    };
    exitButton = make(kExitId, IDB_TITLE_EXIT, true);
    maxButton = make(kMaxId, IDB_TITLE_MAX, true);
    maxButton->mode = 1;
    maxButton->toggledBitmapId = IDB_TITLE_RESTORE;
    minButton = make(kMinId, IDB_TITLE_MIN, true);
    pinButton = make(kPinId, IDB_TITLE_PIN, false);
    pinButton->mode = 1;
    pinButton->toggledBitmapId = IDB_TITLE_PINNED;
    pinButton->hide();
    // Where the system first puts them, before the first layout.
    exitButton->setGeometry(1254, 3, 20, 16);
    maxButton->move(exitButton->x() - exitButton->faceWidth - 3, 3);
    minButton->move(maxButton->x() - maxButton->faceWidth - 3, 3);
    pinButton->move(minButton->pos());
    SetTimer(kLayoutTimer, 1000);
    show();
    return true;
}

void CMyTitleBar::LayoutButtons()
{
    // The method is public, and the buttons are null until Create has run.
    if (!exitButton)
        return;
    const int w = width();
    const int h = exitButton->faceHeight;
    const int xExit = w - exitButton->faceWidth - 3;
    const int xMax = xExit - exitButton->faceWidth - 3;
    const int xMin = xMax - maxButton->faceWidth - 3;
    const int xPin = xMin - pinButton->faceWidth - 3;
    // Each button is widened to the left edge of the next, so the 3-pixel gaps belong to buttons:
    // with 20-pixel faces and a 1280-pixel bar the edges are 1257, 1234, 1211 and 1188, each
    // button being 23 wide.
    exitButton->setGeometry(xExit, 3, w - xExit, h);
    maxButton->setGeometry(xMax, 3, xExit - xMax, h);
    minButton->setGeometry(xMin, 3, xMax - xMin, h);
    pinButton->setGeometry(xPin, 3, xMin - xPin, h);
}

ovp::LRESULT CMyTitleBar::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ovp::WM_TIMER && wParam == kLayoutTimer) {
        // Timers repeat, so killing it on the first tick makes the delayed layout happen once.
        KillTimer(kLayoutTimer);
        LayoutButtons();
        return 0;
    }
    if (msg == link::WM_COMMAND) {
        switch (wParam & 0xFFFF) {
        case kExitId:
            // The close is posted, so the owner handles it after this handler has returned;
            // without an owner window the frame is closed directly.
            if (ownerWindow_)
                ovp::PostMessage(ownerWindow_, ovp::WM_CLOSE, 0, 0);
            else if (ownerFrame)
                ownerFrame->close();
            break;
        case kMaxId:
            if (ownerFrame)
                maxButton->toggleState ? ownerFrame->showMaximized() : ownerFrame->showNormal();
            break;
        case kMinId:
            if (ownerFrame)
                ownerFrame->showMinimized();
            break;
        default:
            break;
        }
        return 0;
    }
    return WidgetWindow::WindowProc(msg, wParam, lParam);
}

void CMyTitleBar::resizeEvent(QResizeEvent* e)
{
    if (isVisible())
        LayoutButtons();
    WidgetWindow::resizeEvent(e);
}

void CMyTitleBar::mousePressEvent(QMouseEvent* e)
{
    // The bar drags its frame.
    if (e->button() == Qt::LeftButton && ownerFrame && ownerFrame->window()->windowHandle())
        ownerFrame->window()->windowHandle()->startSystemMove();
    WidgetWindow::mousePressEvent(e);
}

void CMyTitleBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(64, 64, 64));
    // Without a title a strip 82 pixels wide is shown from the bitmap; with one, just its first 22
    // pixels, which end where the text begins (3 + 22 = 25).
    if (title.isEmpty()) {
        p.drawPixmap(3, 3, icon, 0, 0, 82, 15);
        return;
    }
    p.drawPixmap(3, 3, icon, 0, 0, 22, 15);
    const QFont font = ovp::MakeFont(QStringLiteral("굴림"), 10, QFont::Bold);
    p.setFont(font);
    p.setPen(Qt::white);
    const QFontMetrics fm(font);
    const QRect box(QPoint(25, 5), fm.size(Qt::TextSingleLine, title));
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);
}

}  // namespace ov
