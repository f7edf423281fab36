// The manager window's close and its tray menu: kept apart from the connection and notice code
// of CCommGateWnd.cpp.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/login/CLoginSequenceWnd.h"
#include "brokerapi/login/CNoticeDlg.h"
#include "brokerapi/login/LibraryVersion.h"
#include "brokerapi/report/UsageReport.h"
#include "brokerapi/service/CServiceRequests.h"
#include "platform/dynlib/NativeName.h"
#include "platform/process/ProcessControl.h"
#include "platform/shell/DialogService.h"
#include "platform/text/Codepage.h"

namespace vexa {
namespace {

std::string TrimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}  // namespace

void CCommGateWnd::Shutdown(bool unloading)
{
    if (!unloading)
        services_->RemoveAllConditions();
    notice_.reset();
    services_->UnlinkChartLibrary();
    if (!unloading)
        SendUsageReport(session_, loginSession_, settings_, *requests_, handle());
    tray_.Remove();
}

void CCommGateWnd::OnTrayCommand(int command)
{
    if (command == GateTray::kMenuTracedesk) {
        // The broker's developer tool; where it is not installed nothing starts, silently.
        std::error_code ec;
        ovp::StartProgram(std::filesystem::path(session_.libraryFolder) / ovp::NativeProgramPath("Tracedesk.exe"), {},
                          &ec);
        return;
    }
    if (command != GateTray::kMenuVersion && command != GateTray::kMenuNotice)
        return;
    if (!loginWnd_)
        return;
    auto utf8 = [](const std::string& cp949) { return ovp::Cp949ToUtf8(TrimRight(cp949)); };
    const CLoginSequenceWnd& l = *loginWnd_;
    if (command == GateTray::kMenuVersion) {
        CNoticeDlg dlg(CNoticeDlg::Version);
        dlg.setText(CNoticeDlg::VersionText(l.outdatedLevel(), LibraryVersion(), utf8(l.versionText(0)),
                                            utf8(l.versionText(1)), utf8(l.versionText(2))));
        ovp::CurrentDialogService().runModal(dlg);
        return;
    }
    CNoticeDlg dlg(CNoticeDlg::Notice);
    dlg.setText(CNoticeDlg::NoticeText(utf8(l.noticeText(0)), utf8(l.noticeText(1)), utf8(l.noticeText(2))));
    // Once the user was shown the notice, the next login does not flag it again.
    settings_.setNoticeChecked();
    ovp::CurrentDialogService().runModal(dlg);
}

}  // namespace vexa
