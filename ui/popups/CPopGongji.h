#pragma once
// The notice popup: the caption TIT and the notice MSG in a read-only, scrolling text box, shown
// as plain text (a notice of the server is never read as markup). Run modally through the
// platform's dialog service (RunNotice), so the program's close ends it like any question; it
// ends by the caption's close button or ESC. GUI thread only.
#include "common/ui/CBasePopWnd.h"

class QTextEdit;

namespace ovui {

class CPopGongji : public ov::CBasePopWnd {
public:
    static constexpr int kTextBox = 101;
    static constexpr int kMargin = 20;

    CPopGongji();
    // Shows the notice over `parent` (WW x HH, 500 each by default; the window's title is TIT) and
    // returns when the user has closed it or the program closes.
    int RunNotice(ov::Packet& notice, QWidget* parent);
    void LayoutCaption() override;
    void ApplyPacket(const ov::Packet& p) override;
    QTextEdit* TextBox() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTextEdit* text_ = nullptr;
    QString title_;
};

}  // namespace ovui
