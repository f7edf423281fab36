#pragma once
// The list of open sessions that the login chain shows when the user's session limit is reached:
// the user ticks the sessions to end and either ends them and logs in, or cancels the login.
// Runs modal through the platform's dialog service; a widget window, so it has a handle of its
// own. GUI thread.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "brokerapi/base/SessionCloseList.h"
#include "platform/window/WidgetWindow.h"

class QTreeWidget;

namespace vexa {

class CSessionListDlg : public ovp::WidgetWindow {
public:
    struct Row {
        std::string date, sessionKey, time, pcAddress;  // as the reply holds them (CP949)
    };

    // `reply`: the session-count reply (count as decimal text at 10, 35-byte entries from 65).
    // `opener` receives the close list.
    CSessionListDlg(std::string_view reply, int maxSessions, ovp::Hwnd opener, QWidget* parent = nullptr);

    // Rows of the reply; the count is bounded by the data present and by 1000.
    static std::vector<Row> ParseRows(std::string_view reply);
    static std::unique_ptr<SessionCloseList> BuildCloseList(const std::vector<Row>& rows);

    void setChecked(int row, bool checked);
    // Button 13005: posts the checked sessions to the opener and closes as confirmed; with none
    // checked, says so and stays open.
    void forceCloseAndLogin();
    // Button 13006.
    void cancelLogin();

private:
    std::vector<Row> rows_;
    ovp::Hwnd opener_;
    QTreeWidget* list_;
};

}  // namespace vexa
