// The manager window's part of the login: the start of `HNX_Login`, the relogin after a redirect
// and the end of every login chain. Kept apart so the manager window's own file stays about
// connections, trays and notices.
#include <cstring>

#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/base/HnxMessages.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/login/CLoginSequenceWnd.h"
#include "brokerapi/realtime/CRealTimeFeed.h"
#include "brokerapi/requests/CRequestCore.h"
#include "brokerapi/requests/LoginSession.h"
#include "brokerapi/service/CServiceRequests.h"

namespace vexa {

int CCommGateWnd::Login(ovp::Hwnd client, const char* userId, const char* password, const char* certPassword,
                        int serverType, int showCertDialogs)
{
    SessionInfo& s = session_;
    CLoginSequenceWnd::Options o;
    const bool noCertPassword = !certPassword || !*certPassword;
    if (s.adminMode) {
        if (serverType != 90)
            return 0;
        o.quoteOnly = true;
    } else {
        if (serverType == '0' || serverType == '1')
            serverType -= '0';
        o.quoteOnly = s.quoteOnlyPartner != 0 && noCertPassword;
    }
    o.serverType = serverType;
    o.showCertDialogs = showCertDialogs != 0;
    if (loginWnd_ && loginWnd_->running())
        return 0;  // one login at a time

    requests_->trInfo().Clear();
    requests_->idInfo().Clear();
    LoginSession& l = loginSession_;
    l.loginSucceeded = false;
    l.WipePasswords();
    l.userId = std::string(userId ? userId : "").substr(0, 8);
    l.password = std::string(password ? password : "").substr(0, 8);
    l.certPassword = certPassword ? certPassword : "";
    loginClient_ = client;
    lastLogin_ = o;
    l.loginInProgress = true;
    if (!loginWnd_) {
        loginWnd_ = std::make_unique<CLoginSequenceWnd>(
            *this, LoginParts{session_, loginSession_, cert_, settings_, *requests_, *realtime_});
        if (!loginWnd_->Create("CLoginSequenceWnd")) {
            loginWnd_.reset();
            l.loginInProgress = false;
            l.WipePasswords();
            return 0;
        }
    }
    if (!loginWnd_->Start(o, false)) {
        // Nothing of this login goes on: no request may pass on its account.
        l.loginInProgress = false;
        l.WipePasswords();
        loginClient_ = {};
        return 0;
    }
    return 1;
}

int CCommGateWnd::Relogin()
{
    requests_->trInfo().Clear();
    requests_->idInfo().Clear();
    LoginSession& l = loginSession_;
    l.loginSucceeded = false;
    l.loginInProgress = true;
    if (!loginWnd_ || !loginWnd_->Start(lastLogin_, true)) {
        l.loginInProgress = false;
        return 0;
    }
    return 1;
}

void CCommGateWnd::NotifyLoginResult(const std::string& code, const std::string& text, bool success)
{
    LoginSession& l = loginSession_;
    l.loginSucceeded = success;
    l.loginInProgress = false;
    if (success && session_.serverType != 1 && !session_.quoteOnlyPartner)
        services_->LinkChartLibrary();
    tray_.RefreshMenu(TrayMenuReady());  // the menu comes with the version text of this login
    const ovp::Hwnd client = loginClient_;
    loginClient_ = {};
    if (ovp::IsWindow(client))
        ovp::SendMessage(client, ovp::UINT(messageBase_) + kOffsetLogin, reinterpret_cast<ovp::WPARAM>(code.c_str()),
                         reinterpret_cast<ovp::LPARAM>(text.c_str()));
    realtime_->RegisterOwnFeeds();
}

}  // namespace vexa
