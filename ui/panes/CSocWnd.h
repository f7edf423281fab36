#pragma once
// The material and memo pane: two pages over one text box, "종목재료" (the current stock's
// material from the server, read-only) and "종목메모" (the member's memo, editable, saved with
// "저장" to the relay server as 3026 and into the hub). An unsaved memo edit survives switching
// pages. The main view feeds it through SetMaterial, SetMemo and SelectPage. The clipboard keys
// work on both pages: cut and copy on the read-only material page too (a cut there removes the
// text from the display only), paste only on the memo page. GUI thread.
#include <functional>
#include <string>

#include "platform/window/WidgetWindow.h"
#include "ui/panes/PaneHost.h"

class QPlainTextEdit;

namespace ov {
class CRoundButton;
}

namespace ovui {

class CSocWnd : public ovp::WidgetWindow {
public:
    static constexpr int kSave = 102;

    explicit CSocWnd(PaneHost link, QWidget* parent = nullptr);
    ~CSocWnd() override;

    void SelectPage(int page);
    void SetMaterial(const std::u16string& text, const std::u16string& code);
    void SetMemo(const std::u16string& text);
    void SaveMemo();

    int Page() const { return page_; }
    std::u16string Code() const { return code_; }
    std::u16string Memo() const { return memo_; }
    std::u16string Material() const { return material_; }
    std::u16string Shown() const;
    QPlainTextEdit* Editor() const { return edit_; }
    ov::CRoundButton* SaveButton() const { return save_; }

    // The stock-list pane: told (UM_PACKET 2002 with the stock's code) of a record whose memo
    // changed while it shows rows (the grid view), so that the row is drawn again.
    ovp::Hwnd stockList{};

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowText(const std::u16string& text);
    // Ctrl+X, Ctrl+C and Ctrl+V in the text box; false for any other key.
    bool OnClipboardKey(int key);

    PaneHost link_;
    QPlainTextEdit* edit_ = nullptr;
    ov::CRoundButton* save_ = nullptr;
    int page_ = 1;
    std::u16string material_, memo_, code_;
};

}  // namespace ovui
