#include "launcher/CMainFrame.h"

#include <QGuiApplication>
#include <QScreen>

#include "launcher/CChildView.h"

namespace ov2run {

CMainFrame::CMainFrame(COV2RunApp& app) : WidgetWindow("OV2Run", "OV2Run")
{
    // No caption and no frame: the window is its client area, moved by pressing on the view.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(CChildView::kWidth, CChildView::kHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    view_ = new CChildView(app, *this);
    view_->setGeometry(rect());
    setFocusProxy(view_);
}

void CMainFrame::focusInEvent(QFocusEvent*)
{
    view_->setFocus();
}

}  // namespace ov2run
