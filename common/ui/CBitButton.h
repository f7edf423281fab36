#pragma once
// A bitmap push button: its face from the resource table, an optional hover face stacked below
// the normal one, a two-state toggle with its own "on" face, or a press offset of one pixel.
// A click sends WM_COMMAND (its id) to the owner window. GUI thread only.
#include <QPixmap>

#include "common/ui/ButtonKeys.h"
#include "platform/resources/ResourceTable.h"
#include "platform/window/WidgetWindow.h"

namespace ov {

class CBitButton : public ovp::WidgetWindow {
public:
    // `owner` receives the clicks; `resources` holds the faces (the common library's by default).
    CBitButton(QWidget* parent, ovp::Hwnd owner, int controlId, const ovp::ResourceTable* resources = nullptr);

    // Loads a face, sizes the button to it (half its height with a hover face), and takes the id
    // as the normal face when none was given. The bitmap is decoded when the button is first
    // painted with it.
    void LoadFaceBitmap(int bitmapId);
    void Toggle();
    void SetToggle(int state);

    int mode = 0;  // 0 plain, 1 two-state toggle, 2 press offset
    bool handCursor = false;
    bool hoverImage = false;
    bool hovering = false;
    bool disableWhenOn = false;
    int controlId = 0;
    int normalBitmapId = 0;
    int toggledBitmapId = 0;
    int toggleState = 0;
    int faceWidth = 0;
    int faceHeight = 0;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    // Enter presses a button that has the focus (Tab gives it; a click does not take it).
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void Press();
    void Release(bool click);
    const ovp::ResourceTable& resources_;
    ovp::Hwnd owner_;
    QPixmap face_;
    int pendingFace_ = 0;  // the face to decode at the next paint
    int pressCount_ = 0;
    ButtonKey key_;  // the pressing key it saw go down
};

}  // namespace ov
