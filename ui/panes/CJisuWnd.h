#pragma once
// The index pane at the left end of the status band: it shows one market index at a time, the
// KOSPI composite ("001") or the KOSDAQ composite ("301"), from the last index quote the hub
// keeps, and steps between them by its arrows or by itself: the first step 2 s after creation,
// later ones 5 s after the last step, by timer or by hand. GUI thread.
#include <QColor>
#include <QFont>
#include <QString>

#include "platform/window/WidgetWindow.h"
#include "ui/core/hub/PaneData.h"

namespace ov {
class CBitButton;
}

namespace ovui {

// What the pane draws for one index quote text (the hub's 2002 JISU packet).
struct IndexLine {
    bool shown = false;  // false: no quote, only the background
    QString title;       // "KOSPI 종합" or "KOSDAQ "
    QString text;        // value, arrow, change and rate
    QColor color;
    QString volume;  // field 6 with thousands separators
};
IndexLine MakeIndexLine(std::u16string_view upcode, std::u16string_view packetText);

class CJisuWnd : public ovp::WidgetWindow {
public:
    static constexpr int kNext = 101;
    static constexpr int kPrevious = 102;
    static constexpr ovp::UINT_PTR kTimer = 1012;

    CJisuWnd(const PaneData& hub, QWidget* parent = nullptr);
    ~CJisuWnd() override;

    int Counter() const { return counter_; }
    // "001" for an even counter, "301" for an odd one (negative ones included).
    std::u16string ShownCode() const { return counter_ % 2 == 0 ? u"001" : u"301"; }
    void Step(int by);

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    const PaneData& hub_;
    ov::CBitButton* next_ = nullptr;
    ov::CBitButton* previous_ = nullptr;
    int counter_ = 0;
    QFont font_;
};

}  // namespace ovui
