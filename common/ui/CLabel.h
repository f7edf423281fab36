#pragma once
// A static text with its own colours: an optional left-to-right colour gradient behind the text,
// font setters, blinking text or background, an embossed copy, rotated text, and link behaviour
// (a click opens a web address or a mail address, or tells the parent with WM_NOTIFY code 33280).
// Every setter returns the label, so calls chain. Links open only http(s) addresses (web links)
// and "mailto:" + the text (mail links), through the desktop URL opener. GUI thread only.
#include <utility>
#include <vector>

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QString>

#include "platform/window/TypedMessage.h"
#include "platform/window/WidgetWindow.h"

namespace ov {

// The system's notification header, sent (borrowed) with WM_NOTIFY to the parent.
struct NMHDR {
    ovp::Hwnd hwndFrom;
    ovp::UINT_PTR idFrom = 0;
    ovp::UINT code = 0;
};
inline constexpr ovp::UINT WM_NOTIFY = 0x004E;
using WmNotify = ovp::BorrowedMessage<WM_NOTIFY, const NMHDR>;

class CLabel : public ovp::WidgetWindow {
public:
    // Static-control styles the label reads.
    enum Style : unsigned {
        SS_LEFT = 0x0,
        SS_CENTER = 0x1,
        SS_RIGHT = 0x2,
        SS_LEFTNOWORDWRAP = 0xC,
        SS_NOTIFY = 0x100,
        SS_CENTERIMAGE = 0x200,
    };
    static constexpr ovp::UINT kLinkNotifyCode = 33280;  // WM_APP + 512
    static constexpr ovp::UINT_PTR kBlinkTimer = 1;

    // `parentWindow` gets WM_NOTIFY with `controlId` when the label notifies its parent.
    CLabel(const QString& text, QWidget* parent = nullptr, ovp::Hwnd parentWindow = {}, int controlId = 0,
           unsigned style = SS_LEFT);
    ~CLabel() override;

    virtual CLabel& SetLabelBackColor(QColor color, QColor gradientEnd = QColor(0, 0, 0), bool gradient = false);
    virtual CLabel& SetLabelTextColor(QColor color);
    virtual CLabel& SetLabelText(const QString& text);
    virtual CLabel& SetBold(bool on);
    virtual CLabel& SetFaceName(const QString& face);
    virtual CLabel& SetUnderline(bool on);
    virtual CLabel& SetItalic(bool on);
    virtual CLabel& SetPointSize(int points);
    virtual CLabel& SetSunkenEdge(bool on);
    virtual CLabel& SetBorder(bool on);
    virtual CLabel& SetTransparent(bool on);
    virtual CLabel& BlinkText(bool on);
    virtual CLabel& BlinkBackground(bool on);
    virtual CLabel& SetUrlLink(bool link, bool notify);
    virtual CLabel& SetHoverCursor(const QCursor& cursor);
    virtual CLabel& SetEmbossed(bool on, bool raised);
    virtual CLabel& SetAngle(int degrees, bool rotate);
    virtual CLabel& SetShadowColor(QColor color);
    virtual CLabel& SetLogFont(const QFont& font);
    virtual CLabel& SetMailtoLink(bool link, bool notify);
    virtual CLabel& SetLinkTarget(const QString& target);

    QString Text() const { return text_; }
    const QFont& Font() const { return font_; }
    unsigned StyleBits() const { return style_; }
    int BlinkKind() const { return blinkKind_; }
    bool BlinkTimerRunning() const { return timerRunning_; }
    int Redraws() const { return redraws_; }

    // The gradient's bands over r, left to right: at most 100, each 1 pixel wider than its step
    // (the last ends at r's right edge), colours in 8.8 fixed point from a to b.
    static std::vector<std::pair<QRect, QColor>> GradientBands(const QRect& r, QColor a, QColor b);

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void Redraw();
    void OpenLink();
    void StartBlink(int kind, bool on);
    void SetLink(int mode, bool link, bool notify);

    ovp::Hwnd parentWindow_;
    int controlId_;
    unsigned style_;
    QString text_;
    QColor textColor_;
    QColor shadowColor_{255, 255, 255};
    QColor faceColor_;
    bool hasBackColor_ = false;
    QFont font_;
    bool timerRunning_ = false;
    bool blinkPhase_ = false;
    int linkMode_ = 0;  // 0 none, 1 web link, 2 mail link
    bool transparent_ = false;
    bool embossed_ = false;
    bool notifyParent_ = false;
    bool rotated_ = false;
    int angle_ = 0;
    int blinkKind_ = 0;  // 0 none, 1 text, 2 background
    bool raised_ = false;
    bool gradient_ = false;
    QColor gradientEndColor_{0, 0, 0};
    QColor backColor_{0, 0, 0};
    QString linkTarget_;
    bool sunken_ = false;
    bool border_ = false;
    int redraws_ = 0;
};

}  // namespace ov
