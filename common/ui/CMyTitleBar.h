#pragma once
// The custom caption bar of the program's borderless frames (replay, training, practice): dark
// background, the icon, the title in white 10-point bold 굴림, and the exit, maximise/restore,
// minimise and (hidden) pin buttons at the right end; dragging the bar moves the frame. GUI thread.
#include <QPixmap>
#include <QString>

#include "platform/window/WidgetWindow.h"

namespace ov {

class CBitButton;

class CMyTitleBar : public ovp::WidgetWindow {
public:
    static constexpr int kExitId = 143;
    static constexpr int kMaxId = 141;
    static constexpr int kMinId = 142;
    static constexpr int kPinId = 144;
    static constexpr ovp::UINT_PTR kLayoutTimer = 1021;
    static constexpr int kHeight = 22;

    CMyTitleBar();
    ~CMyTitleBar() override;
    // A child bar of the owner frame across its top (the frame's WM_CLOSE goes to ownerWindow).
    bool Create(QWidget* ownerFrame, ovp::Hwnd ownerWindow, int templateId = 0, int controlId = 0);
    // Places the buttons from the right edge by their bitmap widths.
    void LayoutButtons();
    // Command updates never disable the buttons.
    void OnUpdateCmdUI() {}

    CBitButton* exitButton = nullptr;
    CBitButton* maxButton = nullptr;
    CBitButton* minButton = nullptr;
    QPixmap icon;
    CBitButton* pinButton = nullptr;
    QWidget* ownerFrame = nullptr;
    QString title;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    ovp::Hwnd ownerWindow_;
};

}  // namespace ov
