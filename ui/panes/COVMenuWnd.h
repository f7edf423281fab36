#pragma once
// The strip of eight category buttons above the stock list. Choosing a category checks its
// button, switches the hub to it and asks the relay server for its stocks (3014); choosing the
// category already shown sends nothing. The buttons need 544 pixels; a narrower strip scrolls
// them one button at a time (ScrollLeft) and back when it widens. GUI thread.
#include <array>
#include <functional>

#include <QRect>

#include "platform/window/WidgetWindow.h"
#include "ui/panes/CategoryRequest.h"

namespace ov {
class CRoundButton;
}

namespace ovui {

class COVMenuWnd : public ovp::WidgetWindow {
public:
    struct Entry {
        int controlId;
        int menuCommand;
        const char16_t* label;
        ov::Category category;
    };
    static const std::array<Entry, 8> kEntries;
    static constexpr int kContentWidth = 544;

    // `filter` gives the stock-list pane's market filter, check box and chosen group.
    COVMenuWnd(PaneHost link, std::function<CategoryFilter()> filter, QWidget* parent = nullptr);
    ~COVMenuWnd() override;

    void RequestCategory(ov::Category category);
    void ScrollLeft();
    // Shows the strip's hidden left part again, at most one button (68 pixels) a call.
    void ScrollRight();
    QRect ContentRect() const { return content_; }
    bool IsChecked(ov::Category category) const;
    ov::CRoundButton* Button(ov::Category category) const;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void OnCommand(int id);
    void PlaceButtons();

    PaneHost link_;
    std::function<CategoryFilter()> filter_;
    std::array<ov::CRoundButton*, 8> buttons_{};
    QRect content_{0, 0, kContentWidth, 37};
};

}  // namespace ovui
