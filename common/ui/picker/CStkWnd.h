#pragma once
// The stock picker: a one-line edit (upper-case input) with a search button and a drop button,
// and a drop list under it that shows the stocks whose names begin with the typed text, or the
// recent stocks. The rules are StockPickerModel.h; this is the window on the widget-window base.
//
// The lists are co-owned snapshots (StockList) that the owner sets; the picker keeps them alive
// while it shows them, and UM_SELECT_STOCK carries the chosen stock's packet as a co-owned
// snapshot (UmPickerSelect), so nothing the message names can be freed before it is handled.
// The search and drop buttons are bitmap buttons (ids 8912, 8913) whose faces the owner names;
// without a search bitmap the edit takes the whole picker. The drop list (CStkListWnd) is a tool
// window that never takes the focus. Hangul input mode is left to the desktop input method; the
// list follows the syllable it is composing as well as the committed text.
#include <QLineEdit>

#include "common/ui/CBitButton.h"

#include "common/link/WindowMessages.h"
#include "common/ui/picker/CStkListWnd.h"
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

class CStkWnd : public ovp::WidgetWindow {
public:
    static constexpr ovp::UINT_PTR kFocusTimer = 1032;
    static constexpr ovp::UINT_PTR kHideTimer = 1242;
    static constexpr int kEditId = 8911;
    static constexpr int kSearchId = 8912;
    static constexpr int kDropId = 8913;

    // `owner` gets UM_SELECT_STOCK and UM_OPEN_STOCK_SEARCH; `mainWindow` UM_DROPDOWN_STATE. The
    // button faces are bitmaps of `resources` (the common library's when null); 0: none.
    CStkWnd(ovp::Hwnd owner, ovp::Hwnd mainWindow, QWidget* parent = nullptr, int searchBitmapId = 0,
            int dropBitmapId = 0, const ovp::ResourceTable* resources = nullptr);
    ~CStkWnd() override;

    StockList stockList;   // sorted by name
    StockList recentList;  // oldest first
    int codeMode = 0;
    int selectTag = 0;

    void SelectStock(const StockPtr& stock);
    QString GetText() const { return edit_->text(); }
    // Shows a stock's name in the edit (without filtering) and selects it half a second later.
    void ShowStockName(const Packet& stock);
    void CloseDropList();
    ovp::Hwnd MainWindow() const { return main_; }

    // The drop list's state (for the owner and the tests).
    bool DropListVisible() const;
    CStkListWnd& DropList() const { return *dropList_; }
    const StockList& DropRows() const { return dropList_->Rows(); }
    int CurrentRow() const { return dropList_->currentRow; }
    QLineEdit* Edit() const { return edit_; }
    CBitButton* SearchButton() const { return search_; }
    CBitButton* DropButton() const { return drop_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    bool event(QEvent*) override;

private:
    void Filter();
    // The edit's text with the input method's syllable in composition at the cursor.
    std::u16string TypedText() const;
    void FillList(const StockList& rows);
    void OnDropButton();
    // Tab in code mode: the focus goes to the tab stop after (Shift: before) the picker.
    void TabOut(bool backward);

    ovp::Hwnd owner_;
    ovp::Hwnd main_;
    int searchBitmapId_;
    int dropBitmapId_;
    QLineEdit* edit_;
    CBitButton* search_;
    CBitButton* drop_;
    CStkListWnd* dropList_;  // a child: destroyed with the picker
    QString preedit_;        // the input method's text in composition
    std::u16string seen_;    // the text the picker last filtered or wrote itself
};

}  // namespace ov::picker
