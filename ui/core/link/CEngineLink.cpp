#include "ui/core/link/CEngineLink.h"

#include <cstdio>

#include "common/link/CopyDataCodes.h"
#include "common/link/WindowMessages.h"
#include "common/link/WindowNames.h"
#include "common/packet/PacketTags.h"
#include "common/session/EngineTokenFile.h"
#include "platform/dynlib/NativeName.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/process/ProcessControl.h"
#include "platform/text/Codepage.h"
#include "platform/window/Window.h"
#include "ui/core/link/EngineWatch.h"

namespace ovui {
namespace {
using namespace std::chrono_literals;
constexpr auto kEndGrace = 5s;
}  // namespace

CEngineLink::CEngineLink(Settings settings, Host& host)
    : settings_(std::move(settings)), host_(host),
      watch_(std::make_unique<EngineWatch>([this](pid_t pid) { OnEngineEnded(pid); }))
{}

CEngineLink::~CEngineLink()
{
    // The packets still waiting are reported as not sent; the one being sent ends within its
    // time-out.
    sender_.Stop();
    watch_.reset();
    StopThread();
}

void CEngineLink::StartThread()
{
    worker_.Start();
}

void CEngineLink::StopThread()
{
    worker_.Stop();
}

bool CEngineLink::Running() const
{
    return worker_.Running();
}

void CEngineLink::Push(std::unique_ptr<ov::Packet> packet)
{
    // Noted as it arrives, from the engine that is current now: by the time the dispatch thread
    // handles the loss, that engine may have ended and been replaced by the watch.
    if (packet && packet->GetGBN() == ov::kind::kMessage && packet->GetTag(ov::tag::FATAL) == u"1" &&
        packet->GetTag(ov::tag::R_CODE) == u"99999")
        lossFrom_ = endpoint_.Pid();
    worker_.Push(std::move(packet));
}

std::size_t CEngineLink::ProcessedCount() const
{
    return worker_.Kept();
}

void CEngineLink::Wire(Windows* windows, HubHost* hub)
{
    windows_ = windows;
    hub_ = hub;
}

void CEngineLink::SetMainWindow(ovp::Hwnd mainWnd)
{
    endpoint_.SetMainWindow(mainWnd);
}

ovp::Hwnd CEngineLink::WindowOf(pid_t pid) const
{
    if (pid <= 0)
        return {};
    for (const auto& w : ovp::EnumPublishedWindows({}, ov::link::EngineFrameTitle(settings_.memberSeq)))
        if (w.hwnd.pid() == static_cast<std::uint32_t>(pid))
            return w.hwnd;
    return {};
}

ovp::Hwnd CEngineLink::WaitForWindowOf(pid_t pid)
{
    if (pid <= 0)
        return {};
    ovp::Hwnd found = WindowOf(pid);
    for (int i = 0; !found && i < settings_.maxPauses && ovp::IsProcessAlive(pid); ++i) {
        host_.Pause(1s);
        found = WindowOf(pid);
    }
    return found;
}

bool CEngineLink::PresentToken(ovp::Hwnd engine, const std::string& token)
{
    const ovp::Hwnd from = endpoint_.MainWindow();
    ovp::LRESULT result = 0;
    std::lock_guard t(transport_);
    return ovp::SendCopyData(engine, from, ov::link::kCopyToken, token, kSendTimeout, &result) && result == 1;
}

bool CEngineLink::EndEngine()
{
    const pid_t pid = endpoint_.Forget();
    WatchEngine(0);  // an end asked for is no loss
    // Only the engine this link started or attached; its window must be gone before a new one is
    // looked for, or the dying one would be found again.
    if (pid <= 0 || !ovp::TerminateProcess(pid))
        return false;
    ovp::WaitForProcess(pid, kEndGrace);
    return true;
}

int CEngineLink::LaunchEngine(int restart)
{
    std::lock_guard launch(launch_);
    return LaunchLocked(restart);
}

int CEngineLink::LaunchLocked(int restart)
{
    const std::filesystem::path program = settings_.programFolder / ovp::NativeProgramPath("OVE1.exe");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(program, ec)) {
        host_.ShowMissingProgram();
        return -1;
    }
    if (restart == 1)
        EndEngine();

    ovp::Hwnd found;
    std::string token;
    // The engine this link runs already, or the one a previous user interface of this user
    // started (its token file names the process).
    pid_t pid = endpoint_.Pid();
    if (pid > 0 && ovp::IsProcessAlive(pid)) {
        // The engine this link runs. While it has no window (it is starting, or its window is
        // gone) it is waited for as a fresh one is; one that never shows it is ended before
        // another is started: two engines would trade the same account.
        found = WaitForWindowOf(pid);
        if (!found) {
            if (ovp::IsProcessAlive(pid) && ovp::TerminateProcess(pid))
                ovp::WaitForProcess(pid, kEndGrace);
            endpoint_.Forget();
        }
    } else if (auto entry = ov::EngineTokenFile::Read(settings_.memberSeq)) {
        if (ovp::Hwnd w = WindowOf(entry->pid); w && PresentToken(w, entry->token)) {
            found = w;
            pid = entry->pid;
        }
    }
    if (found) {
        endpoint_.Attach(found, pid);  // each attach (a relay login leads to one) runs the ready step again
        WatchEngine(pid);
    } else {
        token = ov::EngineTokenFile::NewToken();
        const std::vector<std::string> args{settings_.relayHost, std::to_string(settings_.relayPort),
                                            std::to_string(settings_.memberSeq), std::to_string(restart)};
        pid = ovp::StartProgram(program, args, {"OVE1_UI_TOKEN=" + token}, &ec);
        found = WaitForWindowOf(pid);
        if (!found || !PresentToken(found, token)) {
            if (pid > 0 && ovp::IsProcessAlive(pid) && ovp::TerminateProcess(pid))
                ovp::WaitForProcess(pid, kEndGrace);
            host_.ShowEngineNotStarted();
            endpoint_.Forget();
            return -1;
        }
        endpoint_.Attach(found, pid);
        WatchEngine(pid);
    }
    host_.EngineAttached();
    return 0;
}

void CEngineLink::ReportDropped(const ov::Packet& packet)
{
    if (packet.GetGBN() == ov::kind::kOrderCommand)
        host_.OrderNotSent(packet);
}

int CEngineLink::SendPacket(const ov::Packet& packet)
{
    if (sender_.OnSenderThread())
        return Deliver(packet, endpoint_.SendTarget());
    // The engine known now goes with the packet: the sending thread sends it to that engine only.
    auto given = std::make_shared<const std::pair<ov::Packet, EngineEndpoint::Target>>(packet, endpoint_.SendTarget());
    if (!closed_ && sender_.Post({[this, given] { Deliver(given->first, given->second); },
                                  [this, given] { ReportDropped(given->first); }}))
        return 0;
    ReportDropped(packet);
    return -1;
}

std::future<void> CEngineLink::Sent()
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> sent = done->get_future();
    if (!sender_.Post({[done] { done->set_value(); }, [done] { done->set_value(); }}))
        done->set_value();
    return sent;
}

bool CEngineLink::WaitSent(std::chrono::milliseconds limit)
{
    return Sent().wait_for(limit) == std::future_status::ready;
}

int CEngineLink::Deliver(const ov::Packet& packet, const EngineEndpoint::Target& given)
{
    const auto [engine, from, isLogin] = endpoint_.SendTarget();
    // Given before the engine was attached, or before it was replaced: not sent, as then.
    if (closed_ || (engine && engine != given.engine)) {
        ReportDropped(packet);
        return -1;
    }
    if (engine && ovp::IsWindow(engine)) {
        std::string bytes = ovp::Utf16ToCp949(packet.GetText());
        bytes.push_back('\0');
        ovp::LRESULT result = -1;
        bool sent;
        {
            std::lock_guard t(transport_);
            sent = ovp::SendCopyData(engine, from, ov::link::kCopyPacket, bytes, kSendTimeout, &result);
        }
        if (sent)
            return static_cast<int>(result);
        // An engine that is there but busy past the time-out still gets the packet when its thread
        // is free, and acts on it: an order is then not reported as undelivered (the user would
        // place it again), only as unconfirmed.
        if (packet.GetGBN() == ov::kind::kOrderCommand && ovp::IsWindow(engine)) {
            host_.Log(1, u"증권사 접속 프로그램의 응답이 없어 주문 전달을 확인하지 못했습니다: " +
                             packet.GetTag(ov::tag::SHCODE));
            return -1;
        }
        ReportDropped(packet);
        return -1;
    }
    if (isLogin != 1) {
        ReportDropped(packet);
        return -1;
    }
    // The engine was logged in and has gone: one restart, then the login question again. The
    // packet given here is not sent (the user decides whether to place an order again).
    RestartLostEngine(&packet);
    return -1;
}

std::future<void> CEngineLink::CloseEngine(std::chrono::milliseconds bound)
{
    sender_.Post({[this, bound] { CloseNow(bound); }, {}});
    return Sent();  // ready once the close (or its drop) is behind
}

void CEngineLink::CloseNow(std::chrono::milliseconds bound)
{
    closed_ = true;
    const ovp::Hwnd engine = endpoint_.Window();
    const pid_t pid = endpoint_.Pid();
    if (!ovp::IsWindow(engine))
        return;
    ExpectEngineEnd();
    // The engine saves and closes in its handler; neither the answer nor its end is waited for
    // longer than the bound, so a stuck engine cannot keep the program from ending.
    ovp::SendMessageTimeout(engine, ov::link::UM_CLOSE_APP, 0, 0, bound, nullptr);
    if (pid > 0)
        ovp::WaitForProcess(pid, bound);
}

void CEngineLink::RestartLostEngine(const ov::Packet* dropped)
{
    auto reportDropped = [&] {
        if (dropped)
            ReportDropped(*dropped);
    };
    host_.Log(0, u"증권사 접속 프로그램이 종료되었습다. 다시연결을 시도 합니다.");
    std::unique_lock launch(launch_);
    if (ovp::IsWindow(endpoint_.Window())) {
        launch.unlock();
        reportDropped();
        return;  // another thread brought the engine back meanwhile
    }
    if (LaunchLocked(1) == -1) {
        launch.unlock();
        reportDropped();
        host_.EngineLost();
        return;
    }
    launch.unlock();
    ov::Packet login(ov::kind::kHello);
    login.AddTagInt64(ov::tag::OVSEQ, settings_.memberSeq);
    SendPacket(login);
    reportDropped();
}

}  // namespace ovui
