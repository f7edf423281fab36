/*
 * Keeps the broker's request and real-time connections behind one hidden window. Connect and
 * Reconnect choose a host, ConnectBoth opens the two connections in turn, RunFallbacks goes
 * through the spare hosts, and Finish turns the internal result (0 or an error code) into the
 * caller's 1 or 0. Closed sockets, reply frames, chart results and notices come in as window
 * messages, which WindowProc hands to their handlers. Each attempt gives the window's handle to
 * the connections, so CreateManager has to run before the first one.
 */
#include "brokerapi/CCommGateWnd.h"

#include <unistd.h>

#include <cstdio>
#include <strings.h>

#include "brokerapi/base/HnxMessages.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/cert/CCertModule.h"
#include "brokerapi/connection/PortProber.h"
#include "brokerapi/login/CLoginSequenceWnd.h"
#include "brokerapi/login/CNoticeDlg.h"
#include "brokerapi/realtime/CRealTimeFeed.h"
#include "brokerapi/requests/CRequestCore.h"
#include "brokerapi/requests/LoginSession.h"
#include "brokerapi/service/CServiceRequests.h"
#include "common/link/WindowNames.h"
#include "platform/clock/Clock.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/shell/DialogService.h"
#include "platform/shell/MessageBoxCodes.h"
#include "platform/text/Codepage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace vexa {
namespace {

// An empty `a` matches nothing, so a Connect without a server name cannot match a host setting
// that is itself empty.
bool SameNoCase(const std::string& a, const std::string& b)
{
    return !a.empty() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

// The request connection is made with 0 and the real-time one with 1; OnSocketClosed tells them
// apart by the same 0.
CCommGateWnd::CCommGateWnd(std::filesystem::path iniFile)
    : session_(Session()), loginSession_(vexa::Login()), cert_(CCertModule::Instance()), settings_(std::move(iniFile)),
      request_(0, session_.libraryFolder), realTime_(1, session_.libraryFolder),
      tray_(settings_, session_, [this](int command) { OnTrayCommand(command); })
{
    // The request side sends through the request connection and takes the reply frames; the
    // real-time side sends on the real-time connection and takes its records.
    CRequestCore::Transport rq;
    rq.sendTR = [this](std::uint8_t flags, std::uint8_t id, ByteView payload) { return SendTR(flags, id, payload); };
    // Window handle and message base are passed as functions, not values: the window does not
    // exist yet, and each Connect sets a new base.
    rq.manager = [this] { return handle(); };
    rq.messageBase = [this] { return messageBase_; };
    rq.traceLocalError = [this](std::uint8_t id, int code) { request_.trace().copyLocalError(id, code); };
    requests_ = std::make_unique<CRequestCore>(std::move(rq), session_, loginSession_);
    replySink = [this](ByteView inner) { requests_->OnPacket(inner); };

    CRealTimeFeed::Transport rt;
    rt.hasSocket = [this] { return realTime_.HasSocket(); };
    rt.sendRealText = [this](char type, ByteView text) { realTime_.SendRealText(type, text); };
    rt.sendFrame = [this](char type, ByteView payload) { realTime_.SendFrame(wire::kFragmentLast, 0, type, payload); };
    rt.manager = [this] { return handle(); };
    rt.messageBase = [this] { return messageBase_; };
    // Errors of the real-time side leave through the request core, so a client gets local errors
    // of both sides by one path.
    rt.localError = [this](ovp::Hwnd window, int code) { requests_->PostLocalError(-1, window, code); };
    realtime_ = std::make_unique<CRealTimeFeed>(std::move(rt), session_, loginSession_);
    realTime_.SetRealTimeSink([this](ByteView inner) { realtime_->OnFrame(inner); });

    services_ = std::make_unique<CServiceRequests>(*this, *requests_, session_, loginSession_, settings_);
}

// The services go first because they hold references to the request core. The connections close
// before the window is destroyed, since it is the target their socket messages are posted to.
CCommGateWnd::~CCommGateWnd()
{
    services_.reset();
    notice_.reset();
    request_.Disconnect();
    realTime_.Disconnect();
    Destroy();
}

bool CCommGateWnd::CreateManager()
{
    return bool(Create(ov::link::kBrokerManagerTitle, ov::link::kBrokerManagerClass));
}

namespace {
// The chart service's results, sent by the chart library's threads; the sender keeps the record.
using HnxChartResult = ovp::BorrowedMessage<WM_HNX_CHARTRESULT, const ChartResultRecord>;
using HnxChartRealTime = ovp::BorrowedMessage<WM_HNX_CHARTREALTIME, const ChartResultRecord>;
}  // namespace

ovp::LRESULT CCommGateWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    // These two numbers are known only at run time, so they are compared here and not in the
    // router. Until OnCreate registers them both are 0, and the test for 0 keeps message 0 from
    // being taken for a trace registration.
    if (msg != 0 && (msg == traceWindowMsg_ || msg == tracedeskMsg_)) {
        request_.trace().addWindow(ovp::Hwnd::fromWParam(wParam));
        realTime_.trace().addWindow(ovp::Hwnd::fromWParam(wParam));
        return 0;
    }
    // Posted packets and notices arrive as owned pointers and are freed when their handler
    // returns; chart results are only borrowed for the call.
    return ovp::MessageRouter(msg, wParam, lParam)
        .OnValue(ovp::WM_CREATE, [this](ovp::WPARAM, ovp::LPARAM) { OnCreate(); })
        .On<HnxSocketClosed>([this](ovp::WPARAM id, ovp::LPARAM generation) { OnSocketClosed(id, generation); })
        .On<HnxPacket>([this](ovp::WPARAM, std::unique_ptr<Bytes> frame) {
            if (replySink)
                replySink(*frame);
        })
        .On<HnxPacketAck>([](ovp::WPARAM, ovp::LPARAM) {})
        .On<ovp::CopyDataMessage>([this](ovp::WPARAM sender, const ovp::COPYDATASTRUCT& cd) {
            services_->OnCopyData(ovp::Hwnd::fromWParam(sender), cd);
        })
        .On<HnxChartResult>(
            [this](ovp::WPARAM kind, const ChartResultRecord& r) { services_->OnChartResult(kind, &r); })
        .On<HnxChartRealTime>([this](ovp::WPARAM w, const ChartResultRecord& r) { services_->OnChartRealTime(w, &r); })
        .On<HnxOwnRealData>([this](ovp::WPARAM, const RealDataBlock& r) { OnOwnRealData(r); })
        .On<HnxForcedLogout>([this](ovp::WPARAM, std::unique_ptr<DuplicateLoginNotice> n) { OnDuplicateLogin(*n); })
        .On<HnxShowNotice>([this](ovp::WPARAM, std::unique_ptr<std::string> record) { OnServerNotice(*record); })
        .Or([&] { return ovp::Window::WindowProc(msg, wParam, lParam); });
}

void CCommGateWnd::OnCreate()
{
    traceWindowMsg_ = ovp::RegisterWindowMessage("RegisterPacketTraceWindow");
    tracedeskMsg_ = ovp::RegisterWindowMessage("RegisterPacketTracedesk");
    // Published, so trace tools can find this instance and other instances can count it.
    ovp::PublishWindow(handle(), ov::link::kBrokerManagerTitle, ov::link::kBrokerManagerClass);
    // A registration that fails gives 0, and then nothing is broadcast.
    if (ovp::UINT restart = ovp::RegisterWindowMessage("CommAgentRestart"))
        ovp::BroadcastMessage(restart, handle().toWParam(), 0);
    UpdateTrayIcon(1);
}

void CCommGateWnd::OnOwnRealData(const RealDataBlock& r)
{
    // The manager's own feeds. Notices go to the notice popup ("MS1" after its 10-byte prefix);
    // "EXT" and "LOC" are for the duplicate-login handling.
    if (!r.data || r.dataLength < 0)
        return;
    // The code is exactly three characters, taken by length because no terminator is relied on.
    // The check above has to come first: a negative length cast to size_t would become a huge one.
    const std::string_view code(r.code, 3), data(r.data, std::size_t(r.dataLength));
    // An "MS1" record of 25 bytes posts its last 15; one of 10 bytes or fewer is dropped, as are
    // records with other codes.
    if (code == "MST")
        PostServerNotice(data);
    else if (code == "MS1" && data.size() > 10)
        PostServerNotice(data.substr(10));
    else if (code == "EXT" || code == "LOC")
        OnOwnLoginRecord(code, data);
}

// The window also serves as the default for a later Connect without a client. client_ stays as it
// is, so Reconnect goes on using the client of the last Connect.
int CCommGateWnd::SetMainWnd(ovp::Hwnd window)
{
    defaultClient_ = window;
    request_.SetClientWindow(window);
    realTime_.SetClientWindow(window);
    return 1;
}

// A connection still being set up counts too, so 1 does not mean that both can already send.
int CCommGateWnd::IsConnected() const
{
    return request_.IsConnectedOrConnecting() && realTime_.IsConnectedOrConnecting() ? 1 : 0;
}

// Leaves client_ and messageBase_ alone: Reconnect and the disconnect message in OnDuplicateLogin
// still need them afterwards.
int CCommGateWnd::Disconnect()
{
    UpdateTrayIcon(1);
    request_.Disconnect();
    realTime_.Disconnect();
    realtime_->Clear();  // registrations end with the connection; the caller advises again
    return 1;
}

// Returns 0 when both connections succeed, else the first negative code. If only the real-time
// side fails, the request connection is not closed here; callers look at request_.HasSocket()
// before they try another host.
int CCommGateWnd::ConnectBoth(ConnectRecord& rec, const std::string& name, int timeoutMs, int largestPacket)
{
    // Each attempt starts afresh: the connections get the manager's values, the probe result of
    // an earlier host is forgotten, and the target is recorded for the login chain.
    const auto ports = settings_.probePorts();
    request_.Prepare(handle(), messageBase_, ports);
    realTime_.Prepare(handle(), messageBase_, ports);
    // An end-to-end test that runs the back-offs faster runs the silence limit at the same pace
    // (its broker's keep-alive too); 0 keeps the check off.
    const int silenceMs = settings_.silenceLimitMs();
    const auto silence =
        silenceMs > 0 ? ovp::ScaledForTest(std::chrono::milliseconds(silenceMs)) : std::chrono::milliseconds(0);
    request_.SetSilenceLimit(silence);
    realTime_.SetSilenceLimit(silence);
    const bool trace = settings_.packetTrace();
    request_.trace().setEnabled(trace);
    realTime_.trace().setEnabled(trace);
    session_.connectServer = name.substr(0, 128);
    session_.connectPort = rec.port;
    PortProber::ClearCache();
    if (attemptObserver)
        attemptObserver(name);
    // The same record serves every attempt, so the server name is set anew each time.
    rec.server = name;
    int r = request_.Connect(rec, timeoutMs, largestPacket);
    if (r < 0)
        return r;
    r = realTime_.Connect(rec, timeoutMs, largestPacket);
    return r < 0 ? r : 0;
}

// Works in two stages. The named hosts are tried in order while they time out (-4); any other
// error ends that stage but still leads on to the addresses, which are all tried whatever the
// error. `result` comes in as the last failure and is returned unchanged when both lists are
// empty.
int CCommGateWnd::RunFallbacks(ConnectRecord& rec, int timeoutMs, int largestPacket, int result)
{
    const EndpointSettings ep = settings_.endpoints();
    for (const auto& host : ep.fallbackHosts) {
        result = ConnectBoth(rec, host, timeoutMs, largestPacket);
        if (result == 0)
            return 0;
        if (result != -4)
            break;  // only a time-out moves on to the next host
    }
    if (ep.fallbackAddresses.empty())
        return result;
    std::vector<std::string> order = ep.fallbackAddresses;
    // An even tick swaps the first two addresses, so 1000 starts with the second and 1001 with the
    // first. Later entries keep their places.
    if (order.size() >= 2 && ovp::TickMs() % 2 == 0)
        std::swap(order[0], order[1]);
    for (const auto& address : order) {
        result = ConnectBoth(rec, address, timeoutMs, largestPacket);
        if (result == 0)
            return 0;
    }
    return result;
}

// A result of -4, for example, sets the tray to offline, stays readable in session_.lastError and
// returns 0. The local address is recorded only on success, with the highest byte as its first
// part.
int CCommGateWnd::Finish(int result)
{
    UpdateTrayIcon(result == 0 ? 0 : 1);
    session_.lastError = result;
    if (result == 0) {
        if (auto a = request_.LocalAddress())
            session_.SetLocalAddress((*a >> 24) & 0xFF, (*a >> 16) & 0xFF, (*a >> 8) & 0xFF, *a & 0xFF);
    }
    return result == 0 ? 1 : 0;
}

// Returns 1 when both connections are up, else 0 with the reason in session_.lastError. One open
// socket is enough to make it close both connections first.
int CCommGateWnd::Connect(ovp::Hwnd client, const char* server, int port, int messageBase, int timeoutMs,
                          int largestPacket)
{
    if (!client)
        client = defaultClient_;
    client_ = client;
    if (request_.HasSocket() || realTime_.HasSocket())
        Disconnect();
    // Registrations are dropped even when no socket was open and Disconnect did not run.
    realtime_->Clear();
    messageBase_ = messageBase;

    ConnectRecord rec;
    rec.processId = int(::getpid());
    rec.client = client;
    rec.port = port;
    rec.manager = handle();

    const EndpointSettings ep = settings_.endpoints();
    std::string name = server ? server : "";
    if (settings_.checkMultiLogin() != 0) {
        // This instance's own published window is taken off the count. With 11 published, its own
        // among them, 10 others remain and an ordinary host is refused, while a VIP host allows up
        // to 19 others.
        const int others =
            ovp::CountPublishedWindows(ov::link::kBrokerManagerClass) - (ovp::IsWindow(handle()) ? 1 : 0);
        const int limit = SameNoCase(name, ep.vipHost1) || SameNoCase(name, ep.vipHost2) ? 20 : 10;
        if (others >= limit) {
            session_.lastError = -29;
            return 0;
        }
    }
    // Done before the host comparisons below, so a name with the legacy suffix can still match the
    // demo, test or VIP host. Only the first occurrence is replaced.
    if (!ep.legacySuffix.empty()) {
        if (auto at = name.find(ep.legacySuffix); at != std::string::npos)
            name.replace(at, ep.legacySuffix.size(), ep.currentSuffix);
    }
    const bool loopback = name == "127.0.0.1";
    session_.testServer = false;
    // The caller's name is used unchanged only with this setting or for loopback. Any name that
    // matches none of the hosts below is replaced by the primary host.
    if (settings_.useEtcServer() == 1 || loopback) {
        // as given
    } else if (SameNoCase(name, ep.demoHost)) {
        // Splits demo logins by the clock: second 42 takes the first address, second 43 the
        // second.
        name = ovp::CurrentClock().localTime().tm_sec % 2 == 0 ? ep.demoAddress1 : ep.demoAddress2;
    } else if (SameNoCase(name, ep.testHost)) {
        name = ep.testAddress;
        session_.testServer = true;
    } else if (SameNoCase(name, ep.vipHost2)) {
        name = ep.vipAddress2;
    } else {
        name = ep.primaryHost;
    }

    int result = ConnectBoth(rec, name, timeoutMs, largestPacket);
    // Loopback never falls back to a broker host. A request connection that still has its socket
    // also stops the search, because then only the real-time side failed.
    if (result != 0 && !loopback && !request_.HasSocket())
        result = RunFallbacks(rec, timeoutMs, largestPacket, result);
    return Finish(result);
}

// Unlike Connect, it skips the instance limit and the host mapping and keeps client and message
// base. If the given name fails and leaves no request socket, the primary host is tried, then the
// fallbacks.
int CCommGateWnd::Reconnect(const char* server, int port, int timeoutMs, int largestPacket)
{
    if (request_.HasSocket() || realTime_.HasSocket())
        Disconnect();
    ConnectRecord rec;
    rec.processId = int(::getpid());
    rec.client = client_;
    rec.port = port;
    rec.manager = handle();
    int result = ConnectBoth(rec, server ? server : "", timeoutMs, largestPacket);
    if (result != 0 && !request_.HasSocket()) {
        result = ConnectBoth(rec, settings_.endpoints().primaryHost, timeoutMs, largestPacket);
        if (result != 0 && !request_.HasSocket())
            result = RunFallbacks(rec, timeoutMs, largestPacket, result);
    }
    return Finish(result);
}

void CCommGateWnd::OnSocketClosed(ovp::WPARAM connectionId, ovp::LPARAM generation)
{
    CCommConnection& c = connectionId == 0 ? request_ : realTime_;
    ovp::Hwnd client;
    int closeError = 0;
    // A notice about a socket that was already closed and replaced says nothing about the
    // current one: it changes neither the tray nor the caller's view.
    if (!c.HandleSocketClosed(std::uint64_t(generation), client, closeError))
        return;
    UpdateTrayIcon(1);
    // wParam tells the client which connection ended: 0 for requests, 1 for real-time.
    if (ovp::IsWindow(client))
        ovp::PostMessage(client, ovp::UINT(messageBase_) + kOffsetDisconnect, ovp::WPARAM(c.id()), 0);
}

int CCommGateWnd::StartSecureChannel(ovp::Hwnd resultWindow, std::string_view userId, std::string_view password)
{
    RequestSlots& requestSlots = requests_->requestSlots();
    const int id = requestSlots.Alloc();
    if (id < 0) {
        // With no free slot the error is both posted to the window and returned;
        // SendPublicKeyPacket only returns it.
        requests_->PostLocalError(-1, resultWindow, -13);
        return -13;
    }
    // The slot is marked busy before the handshake starts, so its id is already tied to the result
    // window when an answer comes.
    requestSlots.Take(id, resultWindow, 10, ovp::TickMs());
    const int rc = request_.StartSecureChannel(resultWindow, std::uint8_t(id), userId, password);
    if (rc < 0) {
        // The caller never learns an id it could release.
        requestSlots.Release(id);
        return rc;
    }
    return id;
}

int CCommGateWnd::SendPublicKeyPacket(ovp::Hwnd window, ByteView publicKey)
{
    RequestSlots& requestSlots = requests_->requestSlots();
    const int id = requestSlots.Alloc();
    if (id < 0)
        return -13;
    Bytes payload(publicKey.begin(), publicKey.end());
    payload.push_back(0x03);
    requestSlots.Take(id, window, 100, ovp::TickMs());
    // Stands when there is no socket to send on.
    int rc = -14;
    if (request_.HasSocket()) {
        rc = request_.SendFrame(wire::kFragmentLast, std::uint8_t(id), 'Y', payload);
        // A positive send result would look like a request id to the caller, so it becomes a
        // negative code.
        if (rc > 0)
            rc = -16;
    }
    if (rc != 0) {
        requestSlots.Release(id);
        return rc;
    }
    return id;
}

// The request connection is sent to even if the real-time send failed; when both fail, the
// real-time error is returned.
int CCommGateWnd::SendSessionPacket(ByteView payload)
{
    const int rt = realTime_.SendFrame(wire::kFragmentLast, 0, 'O', payload);
    const int rq = request_.SendFrame(wire::kFragmentLast, 0, 'O', payload);
    return rt != 0 ? rt : rq;
}

int CCommGateWnd::SendTR(std::uint8_t flags, std::uint8_t requestId, ByteView payload)
{
    return request_.SendTR(flags, requestId, 'E', payload);
}

void CCommGateWnd::PostServerNotice(std::string_view mstData)
{
    // The text is copied because the message is handled later, when the record it points into may
    // be gone.
    ovp::Post<HnxShowNotice>(handle(), 0, std::make_unique<std::string>(mstData));
}

void CCommGateWnd::OnOwnLoginRecord(std::string_view code, std::string_view data)
{
    const bool byLocation = code == "LOC";
    // The demo server and the broker's own desk tools do not act on location notices.
    if (byLocation && (session_.serverType == 1 || session_.serviceLetter == 'a' || session_.serviceLetter == 'v'))
        return;
    auto notice = std::make_unique<DuplicateLoginNotice>();
    // Blank-filled so a short record leaves no stray bytes; OnDuplicateLogin trims trailing
    // blanks. Longer data is cut to the record's size.
    std::memset(notice->bytes, ' ', sizeof notice->bytes);
    std::memcpy(notice->bytes, data.data(), std::min(data.size(), sizeof notice->bytes));
    if (byLocation) {
        static const std::string text =
            ovp::Utf8ToCp949("다른 접속자가 동일 아이디로 접속을 시도했습니다. 연결을 종료합니다.");
        // Copies two bytes, the digit and its terminator. An "EXT" record keeps the kind and text
        // the server sent.
        std::memcpy(notice->bytes + DuplicateLoginNotice::kKindAt, "2", 2);
        // One byte is held back for the terminator written below.
        const std::size_t n = std::min(text.size(), sizeof notice->bytes - DuplicateLoginNotice::kTextAt - 1);
        std::memcpy(notice->bytes + DuplicateLoginNotice::kTextAt, text.data(), n);
        notice->bytes[DuplicateLoginNotice::kTextAt + n] = '\0';
    }
    // Handled from the queue, not inside the socket thread's send: the handling closes that socket.
    ovp::Post<HnxForcedLogout>(handle(), ovp::WPARAM(DuplicateLoginNotice::kSize), std::move(notice));
}

// Kinds '1' and '2' close both connections, and '2' also posts error -35. For other kinds `client`
// stays null, so no disconnect message is sent.
void CCommGateWnd::OnDuplicateLogin(const DuplicateLoginNotice& notice)
{
    const char kind = notice.bytes[DuplicateLoginNotice::kKindAt];
    std::string message(notice.bytes + DuplicateLoginNotice::kTextAt,
                        sizeof notice.bytes - DuplicateLoginNotice::kTextAt);
    // The text ends at the first NUL or, without one, at the end of the record; then the padding
    // blanks go.
    if (const auto nul = message.find('\0'); nul != std::string::npos)
        message.resize(nul);
    while (!message.empty() && message.back() == ' ')
        message.pop_back();

    ovp::Hwnd client;
    if (kind == '1' || kind == '2') {
        // Read before Disconnect, so it does not depend on what closing leaves in the connection.
        client = request_.clientWindow();
        Disconnect();
        if (kind == '2')
            requests_->PostLocalError(-1, client, -35);
    }
    if (!message.empty() && settings_.checkLoginList() != 1)
        ovp::CurrentDialogService().messageBox(nullptr, QString::fromUtf8(ovp::Cp949ToUtf8(message)),
                                               QString::fromUtf8("Halden 알림"), ovp::MB_OK | ovp::MB_ICONERROR);
    if (ovp::IsWindow(client))
        ovp::PostMessage(client, ovp::UINT(messageBase_) + kOffsetDisconnect, 0, 0);
    UpdateTrayIcon(1);
}

void CCommGateWnd::OnServerNotice(const std::string& mstData)
{
    if (!CNoticeDlg::ShowsPopup(mstData))
        return;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return;  // no desktop on this thread
    // Made once and reused for later notices; after Shutdown drops it, the next notice makes a new
    // one.
    if (!notice_)
        notice_ = std::make_unique<CNoticeDlg>(CNoticeDlg::ServerNotice);
    notice_->SetWindowText("NOTICE");
    notice_->setText(CNoticeDlg::ServerNoticeText(mstData));
    // Bottom-right of the work area, on top, without taking the focus from the user's window.
    if (QScreen* screen = notice_->screen() ? notice_->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect's right() and bottom() are the last pixel inside, hence the + 1: on an area 1920
        // wide from 0, right() is 1919 and a popup 300 wide starts at 1620, ending flush with the
        // edge.
        notice_->move(area.right() - notice_->width() + 1, area.bottom() - notice_->height() + 1);
    }
    notice_->show();
    notice_->raise();
}

void CCommGateWnd::UpdateTrayIcon(int state)
{
    tray_.Update(state, TrayMenuReady());
}

// There is no login window before the first login, so that is tested first.
bool CCommGateWnd::TrayMenuReady() const
{
    return loginWnd_ && !loginWnd_->versionText(0).empty();
}

}  // namespace vexa
