/*
 * Drives the login as a chain of requests in which a reply's handler sends the next step: secure
 * channel, ID information, notice and version, session count, redirect, login, certificate,
 * account list, login information, TR information. Server type and options leave some steps out.
 * ids_ holds the request id a step waits for, or -1, and OnData and OnMessage find the step by
 * comparing ids. running_ marks a live chain, and End closes it and reports the result to the
 * host. A watchdog ends a chain that gets no answer. Closing other sessions is a side chain that
 * may outlive the login.
 */
#include "brokerapi/login/CLoginSequenceWnd.h"

#include <strings.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "brokerapi/base/ApiErrors.h"
#include "brokerapi/base/ApiSettings.h"
#include "brokerapi/base/HnxMessages.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/cert/CCertModule.h"
#include "brokerapi/connection/ConnectionMessages.h"
#include "brokerapi/login/AdapterAddress.h"
#include "brokerapi/login/CCertErrorDlg.h"
#include "brokerapi/login/CNoticeDlg.h"
#include "brokerapi/login/CSessionListDlg.h"
#include "brokerapi/login/LibraryVersion.h"
#include "brokerapi/login/LoginBlocks.h"
#include "brokerapi/login/LoginIni.h"
#include "brokerapi/realtime/CRealTimeFeed.h"
#include "brokerapi/requests/CRequestCore.h"
#include "brokerapi/requests/LoginSession.h"
#include "platform/clock/Clock.h"
#include "platform/files/IniFile.h"
#include "platform/shell/DialogService.h"
#include "platform/text/Codepage.h"

#include <QApplication>
#include <QThread>

namespace vexa {
namespace {

constexpr ovp::UINT_PTR kWatchdogTimer = 1;

// End passes its text on as it is, so UTF-8 literals from this source must be converted here or
// through EndUtf8 first.
std::string Cp(const char* utf8)
{
    return ovp::Utf8ToCp949(utf8);
}

// An empty first argument never matches, so a session without a server name fits no configured
// host, not even an empty setting.
bool SameNoCase(std::string_view a, std::string_view b)
{
    return !a.empty() && a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// "abc" becomes "abc" and five blanks; anything beyond 8 bytes is cut.
std::string Pad8(std::string_view s)
{
    std::string out(8, ' ');
    std::memcpy(out.data(), s.data(), std::min<std::size_t>(8, s.size()));
    return out;
}

// Widgets may only be used on the QApplication's thread. The result is also false when the process
// has no QApplication, and callers then go on without the dialog.
bool OnDesktopThread()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// "[%.*s] %.*s" of a message block's code and text.
std::string MessageText(const TrMessageBlock& m)
{
    // The code may fill its 5 bytes without a NUL, hence strnlen. The text is cut at its first
    // NUL: code "00000" with text "OK" and padding NULs gives "[00000] OK".
    std::string code(m.code, strnlen(m.code, 5));
    std::string text = m.text && m.textLength > 0 ? std::string(m.text, std::size_t(m.textLength)) : std::string();
    if (auto nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    return "[" + code + "] " + text;
}

const char* const kCertPrefix = "[공인인증] Full 인증과정에서 다음과 같은 오류가 발생하였습니다.\n";
const char* const kCertInitFailed = "공인인증 모듈 초기화에 실패했습니다.";

}  // namespace

CLoginSequenceWnd::CLoginSequenceWnd(LoginHost& host, const LoginParts& parts)
    : host_(host), session_(parts.session), loginSession_(parts.loginSession), cert_(parts.cert),
      settings_(parts.settings), requests_(parts.requests), realtime_(parts.realtime)
{
    ids_.fill(-1);
}

CLoginSequenceWnd::~CLoginSequenceWnd()
{
    // End has already dealt with the slots of a finished login, so only a chain cut short releases
    // them here.
    if (running_)
        ReleaseStepSlots();
    Destroy();
}

// Resets everything an earlier run left before the first request goes out. keepRedirected
// preserves the mark that a redirect was already followed, so a login restarted by OnRedirect
// can't be redirected again. False means the chain did not start.
bool CLoginSequenceWnd::Start(const Options& options, bool keepRedirected)
{
    options_ = options;
    if (!keepRedirected)
        redirected_ = false;
    accountListFirst_ = false;
    ids_.fill(-1);
    handshakeId_ = -1;
    loginInfoSent_ = false;
    wrongPasswordCount_ = 0;
    outdatedLevel_ = 0;
    noticePending_ = false;
    certDn_.clear();
    certSerial_.clear();

    QueryMacAddress(session_, loginSession_);
    std::string mac = loginSession_.adapterAddress;
    while (!mac.empty() && mac.back() == ' ')
        mac.pop_back();
    // Set before the address check because End does nothing while running_ is false, and the
    // failure would go unreported.
    running_ = true;
    if (mac.empty()) {
        EndUtf8("8008", "맥주소 수집에 실패하였습니다.\n계속 실패할 경우, API 담당자에게 연락 부탁드립니다.(API "
                        "홈페이지 연락처 참고)");
        return false;
    }
    // Here the host gets no login result: the caller learns of the failure from the return value
    // and from lastError.
    if (!StartChannel()) {
        running_ = false;
        return false;
    }
    return true;
}

bool CLoginSequenceWnd::StartChannel()
{
    const LoginSession& l = loginSession_;
    // The user ID and the password go into the handshake as 8-byte blank-padded fields.
    std::string user = Pad8(l.userId), password = Pad8(l.password);
    const int id = host_.StartSecureChannel(handle(), user, password);
    // The padded copy is wiped before the id is looked at, so both outcomes clear it.
    OPENSSL_cleanse(password.data(), password.size());
    if (id < 0) {
        session_.lastError = id;
        return false;
    }
    handshakeId_ = id;
    ArmWatchdog();
    return true;
}

// Moves the deadline a full step ahead; called after each accepted send, on each reply of a
// running login and when a question closes.
void CLoginSequenceWnd::ArmWatchdog()
{
    // [API] LOGIN_STEP_TIMEOUT shortens the wait where a test or a slow link needs it.
    // An end-to-end test that runs the back-offs faster waits a step out at the same pace.
    const int seconds = ovp::IniFile::GetInt(settings_.file(), "API", "LOGIN_STEP_TIMEOUT", kStepTimeoutSeconds);
    // A setting of 0 or less counts as 1 second. The timer ticks about once a second and only
    // compares the clock with deadline_, so an overdue step is noticed up to a tick late.
    deadline_ = ovp::TickMs() + ovp::ScaledForTest(std::chrono::seconds(std::max(1, seconds))).count();
    ovp::SetTimer(handle(), kWatchdogTimer,
                  static_cast<ovp::UINT>(ovp::ScaledForTest(std::chrono::seconds(1)).count()));
}

CLoginSequenceWnd::QuestionOpen::~QuestionOpen()
{
    // Time spent in front of a dialog doesn't count against the server: when the last open
    // question closes, the step gets a fresh deadline. After End running_ is false and the
    // watchdog stays off.
    if (--w_.questionsOpen_ == 0 && w_.running_)
        w_.ArmWatchdog();
}

ovp::LRESULT CLoginSequenceWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    // Replies come at the caller's message base, chosen at run time, in the library's public reply
    // form (kind in wParam); everything else goes through its typed declaration.
    if (msg == ovp::UINT(host_.messageBase()) + kOffsetReply) {
        OnReply(int(wParam), lParam);
        return 0;
    }
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<HnxSecureChannel>(
            [this](ovp::WPARAM result, ovp::LPARAM error) { OnSecureChannel(int(result), int(error)); })
        .On<HnxForceClose>([this](ovp::WPARAM, std::unique_ptr<SessionCloseList> list) { OnForceCloseList(*list); })
        .On<HnxCertStep>([this](ovp::WPARAM, ovp::LPARAM) {
            // The message was posted earlier, so the login may have ended before it arrives.
            if (running_)
                SelectAndSign();
        })
        .OnValue(ovp::WM_TIMER,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     if (id == kWatchdogTimer && running_ && questionsOpen_ == 0 && ovp::TickMs() >= deadline_) {
                         // The server never answered a step: the login cannot hang for ever.
                         char text[160];
                         // The width of 5 gives "[   -4] " before the error text.
                         std::snprintf(text, sizeof text, "[%5d] %s", -4, ApiErrors::Text(-4).c_str());
                         End("5201", text);
                     }
                 })
        .Or([&] { return ovp::Window::WindowProc(msg, wParam, lParam); });
}

// Carries the channel's outcome to the first request. A result that arrives after the handshake id
// was cleared, by a time-out or by End, is ignored.
void CLoginSequenceWnd::OnSecureChannel(int result, int error)
{
    if (handshakeId_ < 0)
        return;
    // The handshake's slot has served its purpose, whatever the outcome.
    requests_.ReleaseRequestData(handshakeId_);
    handshakeId_ = -1;
    if (!running_)
        return;
    if (result != 0) {
        session_.lastError = error;
        End("5000", ApiErrors::Text(error));
        return;
    }
    RequestIdInfo();
}

void CLoginSequenceWnd::OnReply(int kind, ovp::LPARAM lParam)
{
    CRequestCore& core = requests_;
    switch (kind) {
    case HNX_REPLY_DATA:
        if (const auto* b = reinterpret_cast<const TrReplyBlock*>(lParam))
            OnData(*b);
        break;
    case HNX_REPLY_MESSAGE:
    case HNX_REPLY_SYSERROR: {
        auto* m = reinterpret_cast<TrMessageBlock*>(lParam);
        if (!m)
            break;
        // Read what is needed, release the block, then act (acting may end the chain).
        const TrMessageBlock copy = *m;
        std::string text = MessageText(*m);
        const int id = m->requestId;
        const bool sys = kind == HNX_REPLY_SYSERROR;
        std::string rawCode(m->code, strnlen(m->code, 5));
        std::string rawText =
            m->text && m->textLength > 0 ? std::string(m->text, strnlen(m->text, std::size_t(m->textLength))) : "";
        core.ReleaseMessageData(m);
        // The copied struct still points at the text of the block just released, so text and
        // length are redirected to rawText, which lives until OnMessage has returned.
        TrMessageBlock view = copy;
        view.text = rawText.data();
        view.textLength = int(rawText.size());
        std::memset(view.code, 0, sizeof view.code);
        std::memcpy(view.code, rawCode.data(), std::min<std::size_t>(5, rawCode.size()));
        view.requestId = id;
        OnMessage(view, sys);
        break;
    }
    case HNX_REPLY_RELEASE:
        OnRelease(int(lParam));
        break;
    default:
        break;
    }
}

// Frees the slot whether or not the login still runs, which is how slots of steps already marked
// -1 are returned.
void CLoginSequenceWnd::OnRelease(int requestId)
{
    requests_.ReleaseRequestData(requestId);
    if (requestId == publicKeyId_)
        publicKeyId_ = -1;
    if (requestId == ids_[kForceClose])
        ids_[kForceClose] = -1;
}

// Finds the step by request id and calls its handler. Step ids that are done with one data reply
// are cleared before the call, so a second block for the same request is ignored.
void CLoginSequenceWnd::OnData(const TrReplyBlock& b)
{
    const std::string_view data(b.data ? b.data : "", b.data ? std::size_t(std::max(0, b.dataLength)) : 0);
    const int id = b.requestId;
    // Idle steps hold -1 in ids_, so a negative id would match one of them.
    if (id < 0)
        return;
    // Force-close replies are handled even after the login ended.
    if (id == ids_[kForceClose])
        return OnForceCloseReply();
    if (id == ids_[kCloseConfirm]) {
        ids_[kCloseConfirm] = -1;
        return OnCloseConfirmReply();
    }
    if (!running_)
        return;
    ArmWatchdog();
    if (id == ids_[kIdInfo]) {
        ids_[kIdInfo] = -1;
        return OnIdInfo(data);
    }
    if (id == ids_[kNotice]) {
        ids_[kNotice] = -1;
        return OnNotice(data);
    }
    if (id == ids_[kVersion]) {
        ids_[kVersion] = -1;
        return OnVersion(data);
    }
    if (id == ids_[kSessionCount]) {
        ids_[kSessionCount] = -1;
        return OnSessionCount(data);
    }
    if (id == ids_[kRedirect]) {
        ids_[kRedirect] = -1;
        return OnRedirect(data);
    }
    // OnLoginReply clears this id itself.
    if (id == ids_[kLogin])
        return OnLoginReply(data);
    // The type 2 and login information ids stay set after the data, because OnMessage needs them
    // to recognise the message that moves the chain on.
    if (id == ids_[kType2])
        return OnType2Reply(data);
    if (id == ids_[kCertLogin]) {
        ids_[kCertLogin] = -1;
        return OnCertLoginReply(data);
    }
    if (id == ids_[kAccountList]) {
        ids_[kAccountList] = -1;
        return OnAccountList(data);
    }
    if (id == ids_[kLoginInfo])
        return OnLoginInfo(data);
    if (id == ids_[kTrInfo]) {
        ids_[kTrInfo] = -1;
        return OnTRInfo(data);
    }
}

// Handles messages and system errors of the running login. A system error on the handshake or on a
// chain step ends the login; an ordinary message matters only for the login, type 2 and login
// information steps.
void CLoginSequenceWnd::OnMessage(const TrMessageBlock& m, bool systemError)
{
    if (!running_ || m.requestId < 0)
        return;
    const int id = m.requestId;
    if (id == handshakeId_) {
        // The handshake's time-out or another system error: the channel failed.
        if (systemError) {
            requests_.ReleaseRequestData(handshakeId_);
            handshakeId_ = -1;
            End("5000", MessageText(m));
        }
        return;
    }
    // The force-close steps are left out, so an error while closing another session does not end
    // this login.
    bool ours = false;
    for (int i = 0; i < kStepCount; ++i)
        if (i != kForceClose && i != kCloseConfirm && ids_[std::size_t(i)] == id)
            ours = true;
    if (!ours)
        return;
    const std::string text = MessageText(m);
    if (systemError)
        return End("5201", text);
    const std::string code(m.code, strnlen(m.code, 5));
    // For the login request only "10000" and codes starting with "09" are failures. Other codes
    // are passed over, since the data reply decides how the chain goes on.
    if (id == ids_[kLogin]) {
        if (code == "10000" || code.rfind("09", 0) == 0)
            return End("5101", text);
        return;
    }
    if (id == ids_[kType2] || id == ids_[kLoginInfo]) {
        // Both ids are cleared at once so that a further message can't start the TR information
        // request twice.
        ids_[kType2] = ids_[kLoginInfo] = -1;
        if (code == "00000")
            return RequestTRInfo();
        return End("5101", text);
    }
}

// Sends one step and records its id. A failed send stores -1, so no reply can match the step, and
// returns false; the caller decides whether that ends the login or the step is merely skipped.
bool CLoginSequenceWnd::Send(Step step, const char* trCode, const std::string& block, char kind, bool encrypt)
{
    const int id = requests_.RequestData(handle(), trCode, block.data(), int(block.size()), kind, 0, encrypt ? 1 : 0, 0,
                                         0, kStepTimeoutSeconds);
    ids_[std::size_t(step)] = id >= 0 ? id : -1;
    if (id >= 0)
        ArmWatchdog();
    return id >= 0;
}

// Same bookkeeping as Send, for the account list requests, which also carry a header text.
bool CLoginSequenceWnd::SendEx(Step step, const char* trCode, const std::string& block, char kind,
                               const char* headerText)
{
    const int id = requests_.RequestDataEx(handle(), trCode, block.data(), int(block.size()), -2, kind, headerText, 0,
                                           1, 0, 0, nullptr, kStepTimeoutSeconds);
    ids_[std::size_t(step)] = id >= 0 ? id : -1;
    if (id >= 0)
        ArmWatchdog();
    return id >= 0;
}

// --- id information, notice and version ---

void CLoginSequenceWnd::RequestIdInfo()
{
    if (!Send(kIdInfo, "c0003", "/vexaapi/idinfo.dat", ' ', false))
        EndUtf8("5004", "서버에 ID 정보 요청에 대한 전송이 실패하였습니다.");
}

bool CLoginSequenceWnd::OnProductionHost() const
{
    // Compares the connected server with the primary host, the fallback hosts and the fallback
    // addresses. A match makes OnIdInfo ask for notice and version.
    const std::string& server = session_.connectServer;
    const EndpointSettings ep = settings_.endpoints();
    if (SameNoCase(server, ep.primaryHost))
        return true;
    for (const auto& h : ep.fallbackHosts)
        if (SameNoCase(server, h))
            return true;
    for (const auto& a : ep.fallbackAddresses)
        if (SameNoCase(server, a))
            return true;
    return false;
}

bool CLoginSequenceWnd::OnDemoHost() const
{
    const std::string& server = session_.connectServer;
    const EndpointSettings ep = settings_.endpoints();
    return SameNoCase(server, ep.demoHost) || SameNoCase(server, ep.demoAddress1) ||
           SameNoCase(server, ep.demoAddress2);
}

void CLoginSequenceWnd::OnIdInfo(std::string_view data)
{
    // Loaded before anything else is sent because OnSessionCount and OnTRInfo look the user up in
    // this table.
    requests_.idInfo().Load(data);
    // Two requests go out together, but only the version reply continues the chain. A notice that
    // can't be sent is ignored, while a version request that fails ends the login. On other hosts
    // both are skipped.
    if (OnProductionHost()) {
        Send(kNotice, "w0921", login::NoticeBlock(false), 'C', true);
        if (!Send(kVersion, "w0921", login::NoticeBlock(true), 'C', true))
            return EndUtf8("8005", "버전정보 요쳥에 대한 전송이 실패했습니다.");
        return;
    }
    RequestSessionCount();
}

// Keeps the notice texts and flags a notice whose version differs from the one in the settings
// file. It sends nothing and never ends the login.
void CLoginSequenceWnd::OnNotice(std::string_view data)
{
    const login::NoticeReply r = login::ReadNotice(data);
    if (r.ignored || !r.hasTexts)
        return;
    noticeTexts_[0] = r.first;
    noticeTexts_[1] = r.second;
    noticeTexts_[2] = r.third;
    const auto ini = settings_.file();
    if (ovp::IniFile::GetInt(ini, "NOTICE", "CHECK", 0) != 0)
        return;
    std::string stored = ovp::IniFile::GetString(ini, "NOTICE", "VERSION", "");
    while (!stored.empty() && stored.back() == ' ')
        stored.pop_back();
    // Both versions must be non-empty and differ. The new one is then stored, so the same notice
    // is not flagged again at the next login.
    if (!stored.empty() && !r.first.empty() && strcasecmp(stored.c_str(), r.first.c_str()) != 0) {
        noticePending_ = true;
        host_.UpdateTrayIcon(9);
        ovp::IniFile::WriteString(ini, "NOTICE", "VERSION", r.first);
    }
}

void CLoginSequenceWnd::OnVersion(std::string_view data)
{
    const login::NoticeReply r = login::ReadNotice(data);
    // A version reply the chain cannot read ends the login rather than leaving it waiting.
    if (r.ignored || !r.hasTexts)
        return EndUtf8("8006", "버전정보 처리에 실패했습니다.");
    versionTexts_[0] = r.first;
    versionTexts_[1] = r.second;
    versionTexts_[2] = r.third;
    // Below 0 means the versions could not be compared and ends the login; 0 goes on silently; 1
    // ends the login after the dialog; higher levels only change the tray icon and go on. Level 2,
    // for example, sets icon 6.
    const int level = login::OutdatedLevel(LibraryVersion(), r.first);
    if (level < 0)
        return EndUtf8("8006", "버전정보 처리에 실패했습니다.");
    outdatedLevel_ = level;
    if (level > 0)
        host_.UpdateTrayIcon(level + 4);
    if (level == 1) {
        if (OnDesktopThread()) {
            CNoticeDlg dlg(CNoticeDlg::Version);
            dlg.setText(ovp::Cp949ToUtf8(r.third));
            QuestionOpen asking(*this);
            ovp::CurrentDialogService().runModal(dlg);
        }
        return EndUtf8("8007", "최신 버전을 사용하시기 바랍니다.");
    }
    RequestSessionCount();
}

// --- session count and force close ---

void CLoginSequenceWnd::RequestSessionCount()
{
    const SessionInfo& s = session_;
    // CHECK_MULTISESSION set to 1 switches the session count off, despite its name; the default 0
    // leaves it on.
    if (OnDemoHost() || s.serviceLetter == 'v' || s.serviceLetter == 'a' ||
        ovp::IniFile::GetInt(settings_.file(), "API", "CHECK_MULTISESSION", 0) == 1)
        return RequestRedirect();
    if (!Send(kSessionCount, "t0262", login::SessionCountBlock(loginSession_.userId, s.mediaLetter), 'C', true))
        EndUtf8("5301", "서버에 접속세션수 요쳥에 대한 전송이 실패하였습니다.");
}

void CLoginSequenceWnd::OnSessionCount(std::string_view data)
{
    const IdInfoRecord* user = requests_.idInfo().Find(loginSession_.userId);
    if (user && user->barredCode == 1)
        return EndUtf8("8100", "해당 아이디는 API 이용이 제한됩니다.\n상세한 문의는 콜센터로 전화주시기 부탁드립니다.");
    // A user missing from the ID table gets 3 sessions and 100 logins a day. A negative limit in
    // the record switches that check off.
    const int sessionLimit = user ? user->maxSessions : 3;
    const int loginLimit = user ? user->maxLoginsPerDay : 100;
    const login::SessionCountReply r = login::ReadSessionCount(data);
    // The limit counts sessions already open, so with a limit of 3 the fourth login is the one
    // stopped here.
    if (sessionLimit >= 0 && r.openSessions >= sessionLimit) {
        // With the setting at 1 the last listed session is closed without asking. The list is
        // posted, so the redirect or login request goes out first and the closing runs beside it.
        if (settings_.checkLoginList() == 1) {
            if (!r.sessions.empty()) {
                auto list = std::make_unique<SessionCloseList>();
                list->count = 1;
                list->entries[0] = r.sessions.back();
                ovp::PostMessageOwned(handle(), WM_HNX_FORCECLOSE, 0, std::move(list));
            }
        } else {
            // Starts as cancel, so off the desktop thread, where nobody can be asked, the login
            // ends with 8101.
            int answer = ovp::IDCANCEL;
            if (OnDesktopThread()) {
                CSessionListDlg dlg(data, sessionLimit, handle());
                QuestionOpen asking(*this);
                answer = ovp::CurrentDialogService().runModal(dlg);
            }
            if (answer != ovp::IDOK)
                return EndUtf8(
                    "8101",
                    "API내 동일 아이디로 접속가능한 횟수를 초과하였습니다.\n중복접속 횟수를 확인하시기 바랍니다.");
        }
    }
    // Checked even after the user accepted the session dialog, because the daily limit is
    // separate.
    if (loginLimit >= 0 && r.loginsToday >= loginLimit)
        return EndUtf8(
            "8102", "API내 동일 아이디로 1일 로그인 최대횟수를 초과하였습니다..\n로그인 횟수를 확인하시기 바랍니다.");
    RequestRedirect();
}

// Copies the list, since the router's unique_ptr frees the original after the call, and starts at
// its first entry. The clamp bounds the memcpy against a wrong count. A new list replaces one
// still being worked through.
void CLoginSequenceWnd::OnForceCloseList(const SessionCloseList& list)
{
    closeList_.count = std::clamp<std::int32_t>(list.count, 0, 1000);
    std::memcpy(closeList_.entries, list.entries, sizeof(SessionEntry) * std::size_t(closeList_.count));
    closeIndex_ = 0;
    RequestForceClose();
}

// Starts closing the entry at closeIndex_. Each entry takes two requests: t0260, then t0200 from
// its reply, and the reply to that moves the index. An entry whose request can't be sent is
// skipped.
void CLoginSequenceWnd::RequestForceClose()
{
    while (closeIndex_ < closeList_.count) {
        const SessionEntry& e = closeList_.entries[closeIndex_];
        if (Send(kForceClose, "t0260", login::ForceCloseBlock(loginSession_.userId, e), 'C', true))
            return;
        ++closeIndex_;
    }
}

// The index stays on the entry until its confirmation is answered. If the confirmation can't be
// sent, the entry is given up and the next one started.
void CLoginSequenceWnd::OnForceCloseReply()
{
    while (closeIndex_ < closeList_.count) {
        const SessionEntry& e = closeList_.entries[closeIndex_];
        if (Send(kCloseConfirm, "t0200", login::CloseConfirmBlock(e), 'C', false))
            return;
        ++closeIndex_;
        RequestForceClose();
        return;
    }
}

void CLoginSequenceWnd::OnCloseConfirmReply()
{
    ++closeIndex_;
    RequestForceClose();
}

// --- redirect and login ---

void CLoginSequenceWnd::RequestRedirect()
{
    const SessionInfo& s = session_;
    const EndpointSettings ep = settings_.endpoints();
    const std::string& server = s.connectServer;
    // These servers and service letter 'a' go straight to the login. The size checks guard the
    // indexing, as the fallback list may hold fewer than two addresses.
    const bool skip = settings_.useEtcServer() == 1 || OnDemoHost() || SameNoCase(server, ep.testHost) ||
                      SameNoCase(server, ep.testAddress) || SameNoCase(server, ep.vipHost2) ||
                      SameNoCase(server, ep.vipAddress2) || server == "127.0.0.1" || s.serviceLetter == 'a' ||
                      (ep.fallbackAddresses.size() > 0 && SameNoCase(server, ep.fallbackAddresses[0])) ||
                      (ep.fallbackAddresses.size() > 1 && SameNoCase(server, ep.fallbackAddresses[1]));
    if (skip)
        return RequestLogin();
    // The redirect is optional: if asking fails, the login continues on the present server.
    if (!Send(kRedirect, "t0913", login::RedirectBlock(loginSession_.userId, s.mediaLetter, s.localAddressPadded), 'C',
              true))
        RequestLogin();
}

// Follows a redirect only if the reply asks for one, its code contains "0000", it names a server
// other than the present one and none was followed before. Otherwise the login goes on here.
void CLoginSequenceWnd::OnRedirect(std::string_view data)
{
    const login::RedirectReply r = login::ReadRedirect(data);
    const SessionInfo& s = session_;
    if (!r.redirect || r.code.find("0000") == std::string::npos || r.server.empty() ||
        SameNoCase(r.server, s.connectServer) || redirected_)
        return RequestLogin();
    redirected_ = true;
    // The old connection goes; nothing more comes for the requests made on it.
    ReleaseStepSlots();
    if (host_.Reconnect(r.server.c_str(), s.connectPort, -1, -1) != 1) {
        redirected_ = false;
        return EndUtf8("5001", "서버에 로그인 요청에 대한 전송이 실패했습니다.");
    }
    // This run must take no further step while the host logs in again. If that fails, running_ is
    // restored because End reports nothing without it.
    running_ = false;
    if (host_.Relogin() != 1) {
        running_ = true;
        EndUtf8("5001", "서버에 로그인 요청에 대한 전송이 실패했습니다.");
    }
}

// Quote-only mode or the test server gives '1', otherwise '0'; a service letter other than '0'
// overrides both. Quote-only with service letter 'v' therefore yields 'v'.
char CLoginSequenceWnd::QuoteFlag() const
{
    const SessionInfo& s = session_;
    char flag = options_.quoteOnly || s.testServer ? '1' : '0';
    if (s.serviceLetter != '0')
        flag = s.serviceLetter;
    return flag;
}

// Settles the mode of the login, then sends the one login request that fits the server type. The
// choices made here in options_ steer AfterLogin, RequestAccountList and RequestTRInfo later.
void CLoginSequenceWnd::RequestLogin()
{
    SessionInfo& s = session_;
    LoginSession& l = loginSession_;
    const LoginIni ini = LoginIni::Read(s.libraryFolder);
    privateAddress_ = ini.usePrivIp ? std::optional<std::string>(ini.setPrivIp) : std::nullopt;
    // 8 and 9 are requests for quote-only mode, not servers; 8 also wants the account list. The
    // ini file can switch quote-only on but never off.
    if (options_.serverType == 8) {
        options_.quoteOnly = true;
        accountListFirst_ = true;
    } else if (options_.serverType == 9) {
        options_.quoteOnly = true;
    } else if (!options_.quoteOnly) {
        options_.quoteOnly = ini.siseOnly != 0;
    }
    l.quoteOnly = options_.quoteOnly;
    // Apart from 2, the caller's type is replaced by 1 on a demo host and 0 elsewhere, so 8 and 9
    // are gone after this line and must be evaluated before it.
    if (options_.serverType != 2)
        options_.serverType = OnDemoHost() ? 1 : 0;
    s.serverType = options_.serverType;

    bool sent;
    if (options_.serverType == 2) {
        const auto file = settings_.file();
        sent = Send(kType2, "MBCZT00200",
                    login::Type2LoginBlock(s.mediaCode, l.userId, l.password,
                                           ovp::IniFile::GetString(file, "LOGIN2", "ADDRESS", "000000000000"),
                                           ovp::IniFile::GetString(file, "LOGIN2", "CODE", "000000000000")),
                    'B', true);
    } else if (options_.serverType == 1) {
        sent = Send(kLogin, "t5201", login::DemoLoginBlock(l.userId, l.password), 'B', true);
    } else {
        sent = Send(kLogin, "t0201",
                    login::RealLoginBlock(l.userId, l.password, QuoteFlag(), s.mediaLetter, s.localAddressPadded), 'C',
                    true);
    }
    if (!sent)
        EndUtf8("5001", "서버에 로그인 요청에 대한 전송이 실패했습니다.");
}

void CLoginSequenceWnd::OnLoginReply(std::string_view data)
{
    // Cleared first, so a message that follows the data no longer matches the login step and can't
    // end the chain.
    ids_[kLogin] = -1;
    const login::LoginReply r = login::ReadLoginReply(data);
    // A free member cannot use the library: the flag ends the login before anything is kept.
    if (r.IsFreeMember())
        return EndUtf8("8001", "프리멤버는 사용이 불가능합니다.");
    LoginSession& l = loginSession_;
    l.sessionCode13 = r.code13;
    l.sessionCode6 = r.code6;
    l.sessionText20 = r.text20;
    l.sessionText15 = r.text15;
    l.publicAddress = r.publicAddress;
    l.sessionCode8 = r.code8;
    unsigned a = 0, b = 0, c = 0, d = 0;
    char digits[16] = "000000000000";
    if (std::sscanf(r.publicAddress.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) == 4 && a < 256 && b < 256 && c < 256 &&
        d < 256)
        std::snprintf(digits, sizeof digits, "%03u%03u%03u%03u", a, b, c, d);
    // An address set in the ini file replaces the one the server reported, but only in this
    // 12-digit form; publicAddress keeps the server's value.
    l.publicAddress12 = privateAddress_ ? *privateAddress_ : std::string(digits);
    certDn_ = r.dn;
    certSerial_ = r.serial;
    wrongPasswordCount_ = r.wrongPasswordCount;

    // '0' continues the login, 'Y' and 'Z' can continue without a certificate, and the other
    // letters end it.
    switch (r.letter) {
    case '0':
        return AfterLogin();
    case 'Y':
    case 'Z': {
        // passNoDlg set to 1 stands for a yes to the question below.
        if (LoginIni::Read(session_.libraryFolder).passNoDlg == 1)
            return RequestCertLogin('1', {});
        // The guard lives to the end of this case, so the calls in the return statements run
        // first. After End it leaves the watchdog stopped; after a request it just renews the
        // deadline.
        QuestionOpen asking(*this);
        const int answer = ovp::CurrentDialogService().messageBox(
            nullptr,
            QString::fromUtf8("공인인증 절차를 수행할 수 없습니다.\n공인인증을 사용하지 않고 진행을 계속하시겠습니까?"),
            QString::fromUtf8("공인인증 미사용 동의 확인"),
            ovp::MB_YESNO | ovp::MB_SYSTEMMODAL | ovp::MB_ICONINFORMATION);
        if (answer == ovp::IDYES)
            return RequestCertLogin('1', {});
        return EndUtf8("1001", "고객 요청으로 Login과정이 취소되었습니다.");
    }
    case 'R':
    case 'S':
    case 'T':
        ShowCertErrorDialog(2);
        return End("2001", r.message);
    case 'U':
        ShowCertErrorDialog(4);
        return End("2002", r.message);
    case 'V':
        ShowCertErrorDialog(0);
        return End("2003", r.message);
    case 'W':
        ShowCertErrorDialog(3);
        return End("2004", r.message);
    default:
        return End("8004", r.message);
    }
}

// A type 2 login has no certificate or account step: after letter '0' the request's message
// "00000" leads straight to the TR information. Other letters end the login.
void CLoginSequenceWnd::OnType2Reply(std::string_view data)
{
    const login::Type2Reply r = login::ReadType2Reply(data);
    switch (r.letter) {
    case '0':
        for (int i = 0; i < 5; ++i)
            loginSession_.branch[std::size_t(i)] = r.branch[i];
        return;  // the message of the request goes on
    case '1':
        return EndUtf8("9001", "최초접속입니다.新PLUME에서 비밀번호를 변경하시기 바랍니다.");
    case '2':
        return EndUtf8("9002", "비밀번호가 만료되었습니다. 新PLUME에서 비밀번호를 변경하시기 바랍니다.");
    default:
        return End("9003", r.message);
    }
}

// --- certificate ---

void CLoginSequenceWnd::AfterLogin()
{
    // Quote-only logins need no certificate. With the account list wanted, both requests go out
    // together; running_ is tested in between because a failed account list request has already
    // ended the login.
    if (options_.quoteOnly) {
        if (accountListFirst_)
            RequestAccountList();
        if (running_)
            RequestLoginInfo();
        return;
    }
    if (options_.serverType == 1) {
        cert_.Reset();
        return RequestAccountList();
    }
    // The count comes from the login reply; at five errors the certificate is not tried at all.
    if (wrongPasswordCount_ > 4) {
        ShowCertErrorDialog(3);
        return EndUtf8("2004", "공인인증 비밀번호가 5회 오류 발생하였습니다.");
    }
    if (session_.testServer)
        return RequestAccountList();
    // Posted rather than called, so the certificate windows open after the handler of the login
    // reply has returned.
    ovp::Post<HnxCertStep>(handle());
}

// Loads the certificate module, lets the user choose a certificate and signs the user ID with it.
// The outcome goes to the server through RequestCertLogin or ends the login with a 2xxx code.
void CLoginSequenceWnd::SelectAndSign()
{
    CCertModule& cert = cert_;
    const SessionInfo& s = session_;
    const int init = cert.Init(s.libraryFolder, s.commonFolder);
    if (init != 0) {
        session_.lastError = init == -1 ? -18 : -19;
        return EndUtf8("2006", kCertInitFailed);
    }
    const LoginSession& l = loginSession_;
    // The choice and the password prompt wait for the user.
    int sel = 0;
    {
        // The inner block ends the question before the switch, so the watchdog has a fresh
        // deadline when the next request is sent.
        QuestionOpen asking(*this);
        sel = cert.SelectCertificate(certDn_, l.userId, l.certPassword);
    }
    switch (sel) {
    case 0:
        break;
    case -1:
        return EndUtf8("2006", kCertInitFailed);
    case -2:
    case -7:
        return End("2007", Cp(kCertPrefix) + cert.LastErrorText());
    // This result doesn't end the login here: the server is told with letter '2' and no signature,
    // and OnCertLoginReply acts on its answer.
    case -3:
        return RequestCertLogin('2', {});
    case -4:
        ShowCertErrorDialog(2);
        return End("2001", Cp(kCertPrefix) + Cp("인증서가 만료되었습니다."));
    case -5:
        ShowCertErrorDialog(0);
        return End("2003", Cp(kCertPrefix) + Cp("인증서가 없습니다."));
    case -6:
        return End("2008", Cp(kCertPrefix) + Cp("인증과정이 취소되었습니다."));
    default:
        return EndUtf8("2999", "공인인증 과정에서 실패하였습니다.");
    }
    std::string signature;
    int signed_ = 0;
    {
        QuestionOpen asking(*this);
        signed_ = cert.SignUserId(signature);
    }
    switch (signed_) {
    case 0:
        return RequestCertLogin('3', signature);
    case -1:
        return EndUtf8("2006", kCertInitFailed);
    default:
        return End("2007", Cp("[공인인증] 추출과정에서 다음과 같은 오류가 발생하였습니다.\n") + cert.LastErrorText());
    }
}

// Reports the certificate step to the server: '1' goes on without a certificate, '2' follows a
// selection result of -3, and '3' carries a signature. Only '3' has one.
void CLoginSequenceWnd::RequestCertLogin(char letter, std::string_view signature)
{
    const LoginSession& l = loginSession_;
    std::string code = l.sessionCode8;
    // An empty code counts as blank too, and the 13-character session code is then sent in its
    // place.
    const bool blank = code.find_first_not_of(' ') == std::string::npos;
    const std::string block =
        login::CertLoginBlock(letter, l.userId, blank ? l.sessionCode13 : code, certDn_, certSerial_, signature);
    if (!Send(kCertLogin, "t0202", block, 'C', true))
        EndUtf8("5002", "서버에 공인인증 처리요청에 대한 전송이 실패했습니다.");
}

// Letter '3' needs the second letter as well: only '0' there leads on to the public key. Letter
// '1' goes directly to the account list, '2' is a wrong password and anything else a server error.
void CLoginSequenceWnd::OnCertLoginReply(std::string_view data)
{
    const login::CertLoginReply r = login::ReadCertLoginReply(data);
    switch (r.letter) {
    case '3':
        wrongPasswordCount_ = 0;
        switch (r.second) {
        case '0':
            return SendPublicKey();
        case 'U':
            ShowCertErrorDialog(4);
            return EndUtf8("2002", "공인인증서가 없거나 미등록되었습니다.");
        case 'V':
            ShowCertErrorDialog(0);
            return End("2003", r.message);
        case 'R':
        case 'S':
        case 'T':
            ShowCertErrorDialog(2);
            return EndUtf8("2001", "공인인증서가 만료되었습니다.");
        default:
            return End("2999", r.message);
        }
    case '1':
        return RequestAccountList();
    case '2':
        // Stored before any dialog, since ShowCertErrorDialog shows this member as the count. A
        // count of 3 brings the wrong-password dialog, 5 the final one with code 2004.
        wrongPasswordCount_ = r.wrongPasswordCount;
        if (r.second == '0' && wrongPasswordCount_ >= 5) {
            ShowCertErrorDialog(3);
            return EndUtf8("2004", "공인인증 비밀번호가 5회 오류 발생하였습니다.");
        }
        // Any other second letter must still end the login; the wrong password is the cause.
        if (r.second == '0')
            ShowCertErrorDialog(1);
        return EndUtf8("2005", "공인인증 비밀번호가 맞지 않습니다.");
    default: {
        // A zero letter is shown as a blank, because a NUL put in by %c would end the text early.
        char text[160];
        std::snprintf(text, sizeof text, Cp("공인인증 처리 요청에 대해서 DB에러가 발생하였습니다.[ %c ]").c_str(),
                      r.letter ? r.letter : ' ');
        return End("5005", text);
    }
    }
}

// Sends the key with its length in front as four decimal digits; a 270-byte key starts with
// "0270".
void CLoginSequenceWnd::SendPublicKey()
{
    std::string key;
    const int rc = cert_.ExtractPublicKey(key);
    if (rc == -1)
        return EndUtf8("2006", kCertInitFailed);
    if (rc != 0)
        return EndUtf8("2009",
                       "[공인인증] 인증과정에서 다음과 같은 오류가 발생하였습니다.\n공개키 추출에 실패했습니다.");
    char len[8];
    std::snprintf(len, sizeof len, "%04d", int(std::min<std::size_t>(key.size(), 9999)));
    const std::string payload = len + key;
    const int id = host_.SendPublicKeyPacket(handle(), AsBytes(payload));
    if (id < 0) {
        session_.lastError = -1;
        return EndUtf8("2010", "[공인인증] 공개키 전송에 실패했습니다.");
    }
    // The chain doesn't wait for an answer to this packet. The id is kept only so that its slot
    // can be released, by OnRelease or at the end of the login.
    publicKeyId_ = id;
    RequestAccountList();
}

// --- accounts, login information, TR information ---

void CLoginSequenceWnd::RequestAccountList()
{
    const SessionInfo& s = session_;
    bool sent;
    // The real server and the demo server use different request codes and block kinds, and only
    // the real one is told about free capture.
    if (options_.serverType == 0)
        sent = SendEx(kAccountList, "t0901",
                      login::AccountListBlock(loginSession_.userId, s.mediaLetter, s.freeCapture != 0), 'D', "t0901");
    else
        sent = SendEx(kAccountList, "CACBQ90250", login::AccountListBlock(loginSession_.userId, s.mediaLetter, false),
                      'B', "CACBQ90250");
    if (!sent)
        EndUtf8("5003", "서버에 계좌리스트 요청에 대한 전송이 실패했습니다.");
}

void CLoginSequenceWnd::OnAccountList(std::string_view data)
{
    LoginSession& l = loginSession_;
    const login::AccountListReply r = login::ReadAccountList(data);
    // An empty list is reported as 8002 before the result is judged, so a count of 0 gives 8002
    // even when the result is an error. Both failures clear the accounts kept from before.
    if (r.tooShort || r.count == 0 || (r.result == '0' && r.accounts.empty())) {
        l.accounts.clear();
        return EndUtf8("8002", "수신된 계좌 리스트가 비어 있습니다.");
    }
    if (r.result != '0') {
        l.accounts.clear();
        return EndUtf8("8003", "수신된 계좌 리스트에 오류가 발생하였습니다.");
    }
    SessionInfo& s = session_;
    // CHECK_OVSFO set to 1 starts both flags at 1 whatever the accounts are; otherwise they start
    // at 0. AccountFlags then gets them together with the list.
    const int both = ovp::IniFile::GetInt(settings_.file(), "API", "CHECK_OVSFO", 0) == 1 ? 1 : 0;
    s.overseasFutures = s.fx = both;
    l.accounts = r.accounts;
    login::AccountFlags(l.accounts, s.overseasFutures, s.fx);
    // In quote-only mode with the account list, AfterLogin has already sent this request, and a
    // second one would run the rest of the chain twice.
    if (!loginInfoSent_)
        RequestLoginInfo();
}

void CLoginSequenceWnd::RequestLoginInfo()
{
    const SessionInfo& s = session_;
    const LoginSession& l = loginSession_;
    loginInfoSent_ = true;
    if (!Send(kLoginInfo, "t0213",
              login::LoginInfoBlock(l.userId, QuoteFlag(), s.mediaLetter, l.sessionCode6, l.publicAddress,
                                    s.localAddressPadded, l.sessionText15),
              'C', false))
        EndUtf8("5004", "서버에 로그인정보 요청에 대한 전송이 실패하였습니다.");
}

void CLoginSequenceWnd::OnLoginInfo(std::string_view data)
{
    LoginSession& l = loginSession_;
    // A reply of 14 bytes or less leaves the login time and its tick unchanged. The tick is taken
    // together with the server's time, so the two belong to the same moment.
    if (data.size() > 14) {
        l.loginTimeText = std::string(data.substr(0, 14));
        l.loginTick = ovp::TickMs();
    }
    // The account and user registrations; the chain goes on with the request's message.
    for (const auto& a : l.accounts)
        realtime_.SendAccountRealAdvise(AsBytes(std::string_view(a.number, 11)));
    realtime_.SendAccountRealAdvise(AsBytes(login::UserRegistration(l.sessionCode6, l.userId)));
}

void CLoginSequenceWnd::RequestTRInfo()
{
    // Each server type has its own TR table, and the media test below overrides the choice.
    const char* path = options_.serverType == 2   ? "/vexaapi/plume.trinfo.dat"
                       : options_.serverType == 1 ? "/vexaapi/demo.trinfo.dat"
                                                  : "/vexaapi/trinfo.dat";
    // The _KELTON_ mode (media code "20", letter 't') has a file of its own.
    if (session_.mediaCode == "20" && session_.mediaLetter == 't')
        path = "/vexaapi/trinfo_kelton.dat";
    if (!Send(kTrInfo, "c0003", path, ' ', false))
        EndUtf8("5004", "서버에 TR 정보 요청에 대한 전송이 실패하였습니다.");
}

void CLoginSequenceWnd::OnTRInfo(std::string_view data)
{
    const IdInfoRecord* user = requests_.idInfo().Find(loginSession_.userId);
    // A user missing from the ID table counts as not exempt from signing.
    requests_.trInfo().Load(data, user && user->noSigning == 1);
    Finish();
}

// Ends the login first, so the host has its result before the session packet and the notice
// registration go out.
void CLoginSequenceWnd::Finish()
{
    End("0000", Cp("로그인 성공"), true);
    const LoginSession& l = loginSession_;
    host_.SendSessionPacket(AsBytes(login::SessionPacket(l.userId, l.loginTimeText, l.sessionCode6)));
    realtime_.RegisterNoticeFeeds(1);
}

// --- end ---

void CLoginSequenceWnd::ShowCertErrorDialog(int type)
{
    // Without the dialog the caller still ends the login with its code, so the host learns the
    // cause either way.
    if (!options_.showCertDialogs || !OnDesktopThread())
        return;
    QuestionOpen asking(*this);
    CCertErrorDlg::Show(type, wrongPasswordCount_, settings_.file());
}

// Frees the slots of every step, the force-close ones included. Used where no more replies are to
// be expected: before a reconnect and when the window goes away in mid-login.
void CLoginSequenceWnd::ReleaseStepSlots()
{
    for (int& id : ids_) {
        if (id >= 0)
            requests_.ReleaseRequestData(id);
        id = -1;
    }
    if (publicKeyId_ >= 0)
        requests_.ReleaseRequestData(publicKeyId_);
    publicKeyId_ = -1;
}

void CLoginSequenceWnd::EndUtf8(const char* code, const char* utf8Text)
{
    End(code, Cp(utf8Text));
}

// The one way a running login finishes. The check of running_ makes further calls harmless, so one
// run gives the host one result.
void CLoginSequenceWnd::End(const char* code, const std::string& text, bool success)
{
    if (!running_)
        return;
    // Dropped first so that nothing called below can continue the chain. The force-close ids are
    // kept, as that side chain may still be waiting for replies.
    running_ = false;
    ovp::KillTimer(handle(), kWatchdogTimer);
    // The steps of this run are over; a late reply to them is released without effect. The
    // public-key packet's slot is freed here when the server never ended it.
    for (int i = 0; i < kStepCount; ++i)
        if (i != kForceClose && i != kCloseConfirm)
            ids_[std::size_t(i)] = -1;
    if (publicKeyId_ >= 0)
        requests_.ReleaseRequestData(publicKeyId_);
    publicKeyId_ = -1;
    // Still set when the watchdog ends the login before the secure channel has answered.
    if (handshakeId_ >= 0)
        requests_.ReleaseRequestData(handshakeId_);
    handshakeId_ = -1;
    // The login password has served; a failed login keeps no certificate password either.
    if (success)
        loginSession_.WipePassword();
    else
        loginSession_.WipePasswords();
    // Comes last, when the run's ids, timer and password have been cleared, so the host is called
    // with no login in progress.
    host_.NotifyLoginResult(code, text, success);
}

}  // namespace vexa
