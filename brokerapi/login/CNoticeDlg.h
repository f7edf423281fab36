#pragma once
// The library's notice dialog: the notice (mode 1) and the version information (mode 2), shown
// modal through the platform's dialog service, and the server-notice popup (mode 3), which is
// modeless, topmost, never activated, and only hides when closed. The texts are built by the
// static functions (UTF-8 in and out), so they can be checked without a screen. GUI thread.
#include <string>
#include <string_view>

#include <QWidget>

#include "platform/window/WidgetWindow.h"

class QPlainTextEdit;
class QPushButton;

namespace vexa {

class CNoticeDlg : public ovp::WidgetWindow {
public:
    enum Mode { Notice = 1, Version = 2, ServerNotice = 3 };

    CNoticeDlg(Mode mode, QWidget* parent = nullptr);
    Mode mode() const { return mode_; }
    void setText(const std::string& utf8);
    std::string text() const;

    static std::string NoticeText(std::string_view title, std::string_view date, std::string_view content);
    // `state` 0..4 as the login chain set it; `libraryVersion` fills the first paragraph.
    static std::string VersionText(int state, std::string_view libraryVersion, std::string_view latest,
                                   std::string_view date, std::string_view content);
    // The popup's text from an "MST" record's data: the title at 31 (80 bytes) and the paragraphs
    // of the content at 111 (1500 bytes) between "<P>" and "</P>". Short data reads as blanks.
    // The data are CP949; the result is UTF-8.
    static std::string ServerNoticeText(std::string_view mstData);
    // An "MST" notice shows the popup only for kind '2' (byte 24).
    static bool ShowsPopup(std::string_view mstData);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Mode mode_;
    QPlainTextEdit* field_;
    QPushButton* close_;
};

}  // namespace vexa
