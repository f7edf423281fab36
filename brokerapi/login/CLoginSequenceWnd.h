#pragma once
// The login chain: a hidden window of the manager that runs one login at a time, step by step as
// replies arrive (handshake, id information, notice and version, session count, redirect, login,
// certificate login, public key, account list, login information with the account registrations,
// TR information). Its requests go out with the library's own request functions, with this
// window as the reply window; each reply is routed to the step that owns its request id, and a
// reply that matches no step is released without effect. The chain ends exactly once, through the
// host's NotifyLoginResult. Manager's thread only; modal questions block it while they are open.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "brokerapi/base/HnxRecords.h"
#include "brokerapi/base/SessionCloseList.h"
#include "brokerapi/login/LoginHost.h"
#include "brokerapi/login/LoginOptions.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/Window.h"

namespace vexa {

inline constexpr ovp::UINT WM_HNX_CERTSTEP = 1403;
// Posted by the login to itself, so certificate selection runs after the current reply's handling.
using HnxCertStep = ovp::ValueMessage<WM_HNX_CERTSTEP>;

class CLoginSequenceWnd : public ovp::Window {
public:
    using Options = LoginOptions;

    CLoginSequenceWnd(LoginHost& host, const LoginParts& parts);
    ~CLoginSequenceWnd() override;

    // Starts a login (HNX_Login clears the redirected flag; a relogin after a redirect keeps it).
    // False when the chain could not start; the login has then ended without a result message.
    bool Start(const Options& options, bool keepRedirected);
    bool running() const { return running_; }

    // What a test may want to see of the last run.
    int outdatedLevel() const { return outdatedLevel_; }
    bool noticePending() const { return noticePending_; }
    // What the login received for the tray menu's dialogs (CP949): the notice's title, date and
    // content; the latest version, its date and its changes. Empty until a login received them.
    const std::string& noticeText(int i) const { return noticeTexts_[i]; }
    const std::string& versionText(int i) const { return versionTexts_[i]; }

    // The chain ends without reply in this many seconds per step (the requests' own time-out).
    static constexpr int kStepTimeoutSeconds = 30;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;

private:
    enum Step {
        kIdInfo,
        kNotice,
        kVersion,
        kSessionCount,
        kRedirect,
        kLogin,
        kType2,
        kForceClose,
        kCloseConfirm,
        kCertLogin,
        kAccountList,
        kLoginInfo,
        kTrInfo,
        kStepCount
    };

    bool StartChannel();
    void OnSecureChannel(int result, int error);
    void OnReply(int kind, ovp::LPARAM block);
    void OnData(const TrReplyBlock& block);
    void OnMessage(const TrMessageBlock& block, bool systemError);
    void OnRelease(int requestId);

    void RequestIdInfo();
    void OnIdInfo(std::string_view data);
    void OnNotice(std::string_view data);
    void OnVersion(std::string_view data);
    void RequestSessionCount();
    void OnSessionCount(std::string_view data);
    void OnForceCloseList(const SessionCloseList& list);
    void RequestForceClose();
    void OnForceCloseReply();
    void OnCloseConfirmReply();
    void RequestRedirect();
    void OnRedirect(std::string_view data);
    void RequestLogin();
    void OnLoginReply(std::string_view data);
    void OnType2Reply(std::string_view data);
    void AfterLogin();
    void SelectAndSign();
    void RequestCertLogin(char letter, std::string_view signature);
    void OnCertLoginReply(std::string_view data);
    void SendPublicKey();
    void RequestAccountList();
    void OnAccountList(std::string_view data);
    void RequestLoginInfo();
    void OnLoginInfo(std::string_view data);
    void RequestTRInfo();
    void OnTRInfo(std::string_view data);
    void Finish();

    // A request of the chain for `step`; false (and the step's id -1) when it could not be sent.
    bool Send(Step step, const char* trCode, const std::string& block, char kind, bool encrypt);
    bool SendEx(Step step, const char* trCode, const std::string& block, char kind, const char* headerText);
    void ShowCertErrorDialog(int type);
    char QuoteFlag() const;
    bool OnDemoHost() const;
    bool OnProductionHost() const;
    // Ends the login: wipes the login password, forgets the steps and reports through the host.
    void End(const char* code, const std::string& cp949Text, bool success = false);
    void EndUtf8(const char* code, const char* utf8Text);
    void ArmWatchdog();
    void ReleaseStepSlots();
    // While the chain waits for the user's answer (a box, the session list, the notice, the
    // certificate choice) the watchdog is paused: the user's time is not the server's. When the
    // question closes the step gets its full time again.
    class QuestionOpen {
    public:
        explicit QuestionOpen(CLoginSequenceWnd& w) : w_(w) { ++w_.questionsOpen_; }
        ~QuestionOpen();
        QuestionOpen(const QuestionOpen&) = delete;
        QuestionOpen& operator=(const QuestionOpen&) = delete;

    private:
        CLoginSequenceWnd& w_;
    };

    LoginHost& host_;
    // The process's values and the parts, handed over by the manager.
    SessionInfo& session_;
    LoginSession& loginSession_;
    CCertModule& cert_;
    const ApiSettings& settings_;
    CRequestCore& requests_;
    CRealTimeFeed& realtime_;
    Options options_;
    bool accountListFirst_ = false;
    bool redirected_ = false;
    bool running_ = false;
    int handshakeId_ = -1;
    int publicKeyId_ = -1;
    std::array<int, kStepCount> ids_{};
    bool loginInfoSent_ = false;
    std::string certDn_, certSerial_;
    int wrongPasswordCount_ = 0;
    int outdatedLevel_ = 0;
    bool noticePending_ = false;
    std::string noticeTexts_[3];
    std::string versionTexts_[3];
    SessionCloseList closeList_{};
    int closeIndex_ = 0;
    std::int64_t deadline_ = 0;
    int questionsOpen_ = 0;
    std::optional<std::string> privateAddress_;  // Login.ini's address in place of the public one
};

}  // namespace vexa
