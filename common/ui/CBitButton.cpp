#include "common/ui/CBitButton.h"

#include "common/ui/ButtonKeys.h"

#include <utility>

#include <QMouseEvent>
#include <QPainter>

#include "common/ui/CommonResources.h"
#include "common/ui/ControlMessages.h"

namespace ov {

CBitButton::CBitButton(QWidget* parent, ovp::Hwnd owner, int id, const ovp::ResourceTable* resources)
    : ovp::WidgetWindow({}, "CBitButton", parent), controlId(id),
      resources_(resources ? *resources : CommonResources()), owner_(owner)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // Reached by Tab and pressed by Space or Enter; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void CBitButton::LoadFaceBitmap(int bitmapId)
{
    // The face is decoded when it is first drawn: the button takes its size from the bitmap's
    // header, and a button hidden at start (or a face toggled away before it showed) costs no
    // decoding.
    face_ = QPixmap();
    pendingFace_ = bitmapId;
    const QSize size = resources_.BitmapSize(bitmapId);
    faceWidth = size.width();
    faceHeight = hoverImage ? size.height() / 2 : size.height();
    resize(faceWidth, faceHeight);  // position kept
    if (normalBitmapId == 0)
        normalBitmapId = bitmapId;
    update();
}

void CBitButton::Toggle()
{
    if (mode != 1 || toggledBitmapId == 0)
        return;
    toggleState = toggleState ? 0 : 1;
    LoadFaceBitmap(toggleState ? toggledBitmapId : normalBitmapId);
    if (disableWhenOn)
        setEnabled(toggleState == 0);
    update();
}

void CBitButton::SetToggle(int state)
{
    if (state != toggleState)
        Toggle();
}

void CBitButton::paintEvent(QPaintEvent*)
{
    if (pendingFace_ != 0)
        face_ = resources_.Bitmap(std::exchange(pendingFace_, 0));
    QPainter p(this);
    const int row = hoverImage && hovering ? faceHeight : 0;
    p.drawPixmap(0, 0, face_, 0, row, faceWidth, faceHeight);
}

void CBitButton::enterEvent(QEnterEvent*)
{
    if (handCursor)
        setCursor(Qt::PointingHandCursor);
    if (hoverImage && !hovering) {
        hovering = true;
        update();
    }
}

void CBitButton::leaveEvent(QEvent*)
{
    if (hoverImage) {
        hovering = false;
        update();
    }
}

void CBitButton::Press()
{
    if (mode == 2 && pressCount_ % 2 == 0) {
        move(pos() + QPoint(1, 1));
        ++pressCount_;
    }
}

void CBitButton::Release(bool click)
{
    // A release off the button sends no command, so it must not flip the state either: the face
    // would then show a state its owner never took (a paused face over a replay that plays).
    if (click) {
        toggleState = toggleState ? 0 : 1;
        if (mode == 1 && toggledBitmapId != 0)
            LoadFaceBitmap(toggleState ? toggledBitmapId : normalBitmapId);
    }
    if (mode == 2 && pressCount_ % 2 == 1) {
        move(pos() - QPoint(1, 1));
        ++pressCount_;
    }
    if (click && owner_)
        ovp::SendMessage(owner_, WM_COMMAND, static_cast<ovp::WPARAM>(controlId), 0);
}

void CBitButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        Press();
}

void CBitButton::mouseReleaseEvent(QMouseEvent* e)
{
    // Only a release over the button is a click, as with a system button.
    if (e->button() == Qt::LeftButton)
        Release(rect().contains(e->position().toPoint()));
}

// A bitmap button is pressed by Enter only: Space stays with the window that holds it (the alarm
// bar's register button, for one, registers on Enter and on nothing else).
static bool PressesBitButton(const QKeyEvent& e)
{
    return PressesButton(e) && e.key() != Qt::Key_Space;
}

void CBitButton::keyPressEvent(QKeyEvent* e)
{
    if (PressesBitButton(*e)) {
        key_.Down(*e);
        Press();
    } else {
        WidgetWindow::keyPressEvent(e);
    }
}

void CBitButton::keyReleaseEvent(QKeyEvent* e)
{
    if (PressesBitButton(*e) && key_.Up(*e))
        Release(true);
    else
        WidgetWindow::keyReleaseEvent(e);
}

void CBitButton::focusOutEvent(QFocusEvent* e)
{
    key_.Forget();
    WidgetWindow::focusOutEvent(e);
}

}  // namespace ov
