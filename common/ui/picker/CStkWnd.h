#pragma once
// The stock picker: a one-line edit (upper-case input) with a search button and a drop button,
// and a drop list under it that shows the stocks whose names begin with the typed text, or the
// recent stocks. The rules are StockPickerModel.h; this is the window on the widget-window base.
//
// The lists are co-owned snapshots (StockList) that the owner sets; the picker keeps them alive
// while it shows them, and UM_SELECT_STOCK carries the chosen stock's packet as a co-owned
// snapshot (UmPickerSelect), so nothing the message names can be freed before it is handled.
// The buttons are plain Qt buttons until the skinned bitmap button is on main; the drop list is a
// tool window that never takes the focus. Hangul input mode is the desktop input method's.
#include <memory>

#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include "common/link/WindowMessages.h"
#include "common/ui/picker/StockPickerModel.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/WidgetWindow.h"

namespace ov::picker {

// The stock chosen: wParam 0, the payload the stock's packet; lParam's tag (0 in code mode, the
// select tag in name mode) travels in the payload.
struct PickedStock {
    StockPtr stock;
    long tag = 0;
};
using UmPickerSelect = ovp::OwnedMessage<ov::link::UM_SELECT_STOCK, PickedStock>;
using UmOpenStockSearch = ovp::ValueMessage<ov::link::UM_OPEN_STOCK_SEARCH>;
using UmDropdownState = ovp::ValueMessage<ov::link::UM_DROPDOWN_STATE>;
using UmCloseDropdown = ovp::ValueMessage<ov::link::UM_CLOSE_DROPDOWN>;

inline constexpr ovp::UINT_PTR kFocusTimer = 1032;
inline constexpr ovp::UINT_PTR kHideTimer = 1242;

class CStkWnd : public ovp::WidgetWindow {
public:
    // `owner` gets UM_SELECT_STOCK and UM_OPEN_STOCK_SEARCH; `mainWindow` UM_DROPDOWN_STATE.
    CStkWnd(ovp::Hwnd owner, ovp::Hwnd mainWindow, QWidget* parent = nullptr);
    ~CStkWnd() override;

    StockList stockList;   // sorted by name
    StockList recentList;  // oldest first
    int codeMode = 0;
    int selectTag = 0;

    void SelectStock(const StockPtr& stock);
    QString GetText() const { return edit_->text(); }
    void CloseDropList();

    // The drop list's state (for the owner and the tests).
    bool DropListVisible() const;
    const StockList& DropRows() const { return rows_; }
    int CurrentRow() const { return current_; }
    QLineEdit* Edit() const { return edit_; }
    QToolButton* DropButton() const { return drop_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void Filter();
    void ShowList(bool show);
    void FillList(StockList rows);
    void OnDropButton();

    ovp::Hwnd owner_;
    ovp::Hwnd main_;
    QLineEdit* edit_;
    QToolButton* search_;
    QToolButton* drop_;
    std::unique_ptr<QListWidget> list_;
    StockList rows_;
    int current_ = -1;
};

}  // namespace ov::picker
