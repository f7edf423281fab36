#include "ui/app/COV2App.h"

#include <QApplication>
#include <QPointer>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "common/packet/PacketTags.h"
#include "common/ui/COVVisualManager.h"
#include "common/ui/grid/GridColumns.h"
#include "platform/clock/Clock.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/dynlib/NativeName.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/ipc/InstanceLock.h"
#include "platform/log/Log.h"
#include "platform/os/ShortSlices.h"
#include "platform/process/ProcessControl.h"
#include "platform/shell/AnswerListDialogService.h"
#include "platform/shell/DialogService.h"
#include "platform/shell/ProgramClosing.h"
#include "platform/text/Codepage.h"
#include "ui/app/AppBridge.h"
#include "ui/app/AppSeams.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/UiMessages.h"
#include "ui/core/app/COV2Args.h"
#include "ui/core/app/COV2Config.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/link/LinkHub.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/popups/CPopEnd.h"
#include "ui/popups/CPopMessageBox.h"
#include "ui/popups/UiHelpers.h"

namespace ovui {
namespace {
using namespace std::chrono_literals;
std::atomic<COV2App*> theApp{nullptr};
constexpr ovp::log::Source kLog{"OV2"};
}  // namespace

int AppMessageBox(const std::u16string& text, unsigned type)
{
    return ovp::CurrentDialogService().messageBox(nullptr, QString::fromStdU16String(text),
                                                  QStringLiteral("오르반트레이더V2"), type);
}

int ShowAppMessagePopup(QWidget* parent, const std::u16string& text, const std::u16string& title, int mode)
{
    auto* app = COV2App::Get();
    if (app)
        app->Trace("message popup: " + ovp::Utf16ToUtf8(text));
    if (app && app->AnswersFromList()) {
        const int a = AppMessageBox(text, mode == 1 ? ovp::MB_OK : ovp::MB_OKCANCEL);
        return a == ovp::IDOK || a == ovp::IDYES ? 1 : 2;
    }
    // Without a parent of the caller's, the popup stands over the main view.
    QWidget* over = parent;
    if (!over && app && app->MainFrame())
        over = &app->MainFrame()->View();
    return ShowMessagePopup(over, text, title, mode);
}

COV2App::COV2App(std::filesystem::path programFolder)
    : folder_(std::move(programFolder)), seams_(std::make_unique<WindowSeams>()),
      decoder_(std::make_unique<ovp::DynamicLibrary>())
{
    theApp = this;
    InstallWindowSeams(*this);
    const char* trace = std::getenv("OV2_TRACE");
    trace_ = trace && *trace && *trace != '0';
    if (const char* list = std::getenv("OV2_TEST_ANSWERS")) {
        answers_ = std::make_unique<ovp::AnswerListDialogService>("OV2", list);
        ovp::SetDialogServiceForTesting(answers_.get());
    }
}

COV2App::~COV2App()
{
    ExitInstance();
    if (answers_)
        ovp::SetDialogServiceForTesting(nullptr);
    theApp = nullptr;
}

COV2App* COV2App::Get()
{
    return theApp.load();
}

PaneData& COV2App::HubData()
{
    return *dataHub_;
}

void COV2App::Trace(const std::string& line) const
{
    if (!trace_)
        return;
    kLog.write(ovp::log::Level::Trace, line);
}

bool COV2App::TakeInstanceLock()
{
    auto lock = ovp::InstanceLock::TryAcquire(kInstanceName);
    if (lock.held()) {
        instance_ = std::make_unique<ovp::InstanceLock>(std::move(lock));
        return true;
    }
    const pid_t holder = lock.holderPid();
    if (AppMessageBox(u"오르반트레이더가 이미실행중입니다.! 기존실행을 강제 종료하시겠습니까?", ovp::MB_YESNO) !=
        ovp::IDYES)
        return false;
    // Only the process that holds our lock, and only when it is our program of our user: a
    // process whose name merely contains ours is never touched.
    bool ended = false;
    for (pid_t pid : ovp::FindProcessesByName(kProgramName))
        if (pid == holder && holder > 0) {
            // Its processes (the engine above all) go with it: an engine left without its user
            // interface would trade on unseen. Asked first: once it is gone they have another parent.
            const std::vector<pid_t> children = ovp::ChildProcesses(holder);
            ended = ovp::TerminateProcess(holder) && ovp::WaitForProcess(holder, 5s);
            for (pid_t child : children)
                if (ended && ovp::TerminateProcess(child))
                    ovp::WaitForProcess(child, 5s);
        }
    if (!ended)
        AppMessageBox(
            u"강제종료에 실패 했습니다.! \n자동매매에 문제가 발생할 수 있습니다. \n컴퓨터를 재부팅 해 주세요!",
            ovp::MB_OK);
    auto again = ovp::InstanceLock::TryAcquireRepeatedly(kInstanceName, ended ? 50 : 1, 100ms);
    if (again.held()) {
        instance_ = std::make_unique<ovp::InstanceLock>(std::move(again));
        return true;
    }
    Trace("runs without the single-instance lock");
    return true;  // start-up goes on, as after a failed kill
}

void COV2App::CreateFonts()
{
    ovp::InstallFontSubstitutes();
    fontArial7 = ovp::MakeFont(QStringLiteral("Arial"), 7);
    fontArial8 = ovp::MakeFont(QStringLiteral("Arial"), 8);
    fontGulim9 = ovp::MakeFont(QStringLiteral("굴림"), 9);
    fontGulim10 = ovp::MakeFont(QStringLiteral("굴림"), 10);
    fontDotum9 = ovp::MakeFont(QStringLiteral("돋움"), 9);
    // The bold faces are the normal ones made again with weight 700.
    fontGulim9Bold = ovp::MakeFont(QStringLiteral("굴림"), 9, 700);
    fontGulim10Bold = ovp::MakeFont(QStringLiteral("굴림"), 10, 700);
}

bool COV2App::BindDecoder()
{
    if (!decoder_->open(ovp::NativeModulePath((folder_ / "OVCommDEC.dll").string()))) {
        AppMessageBox(u"OVCommDEC.dll 를 찾을수 없습니다.", ovp::MB_OK);
        return false;
    }
    decode_ = decoder_->function<const char16_t* (*)(const char16_t*)>("GB_DEC");
    if (!decode_) {
        AppMessageBox(u"GB_DEC 함수를 찾을수 없습니다.", ovp::MB_OK);
        return false;
    }
    return true;
}

bool COV2App::InitInstance(const std::vector<std::string>& args)
{
    try {
        if (!TakeInstanceLock())
            return false;
    } catch (const std::system_error& e) {
        kLog.warn("%s", e.what());
        AppMessageBox(u"실행 폴더를 안전하게 사용할 수 없어 프로그램을 종료합니다.", ovp::MB_OK | ovp::MB_ICONSTOP);
        return false;
    }
    const auto parsed = ParseCommandLine(args);
    if (!parsed)
        return false;
    relayHost = parsed->relayHost;
    relayPort = parsed->relayPort;
    memberSeq = parsed->memberSeq;
    Trace("start-up for member " + std::to_string(memberSeq));
    // This thread takes the feed from the relay's reader and paints it within the frame.
    ovp::AskShortSlices();

    // The toolkit's own controls take the program's look before any window exists; a new one
    // replaces whatever look was there. The look's font is named by its packaged family once the
    // substitutes are in (ovp::FaceFont). Text is hinted fully before the first font is loaded.
    ovp::HintTextFully();
    ovp::RegisterLatinInKoreanFonts();
    ovp::InstallFontSubstitutes();
    if (auto* gui = qobject_cast<QApplication*>(QCoreApplication::instance()))
        visualManager_ = ov::COVVisualManager::Install(*gui);
    config_ = std::make_unique<COV2Config>(folder_, memberSeq);
    bridge_ = std::make_unique<AppBridge>(*this);
    // The server's date until its first answer: Korea's, whatever the machine's zone.
    dataHub_ = std::make_unique<CDataHub>(folder_, *bridge_, ovp::KoreaDate());
    engineLink_ = std::make_unique<CEngineLink>(
        CEngineLink::Settings{
            .programFolder = folder_, .relayHost = relayHost, .relayPort = relayPort, .memberSeq = memberSeq},
        *bridge_);
    linkHub_ = std::make_unique<LinkHub>(*dataHub_);
    engineLink_->Wire(bridge_.get(), linkHub_.get());
    CreateFonts();

    mainFrame_ = std::make_unique<CMainFrame>(*this);
    if (!mainFrame_->CreateFrame()) {
        mainFrame_.reset();
        return false;
    }
    bridge_->SetWindows(mainFrame_->handle(), mainFrame_->View().handle());
    bridge_->SetStockList(mainFrame_->View().PaneHandle(CChildView::Pane::StockList));
    mainFrame_->show();
    if (!BindDecoder()) {
        // The frame, already shown, goes with the failed start.
        bridge_->SetWindows({}, {});
        bridge_->SetStockList({});
        mainFrame_->Destroy();
        mainFrame_.reset();
        return false;
    }
    LoadConfig();
    mainFrame_->CentreAndRaise();
    // A damaged grid layout found as the windows were made, or later as one opens, is told as the
    // hub's files are, once the window that found it has done with its start.
    ov::grid::SetLayoutNoticeSink([this, frame = QPointer<QWidget>(mainFrame_.get())](std::u16string text) {
        if (frame)
            QMetaObject::invokeMethod(
                frame.data(), [this, text = std::move(text)] { TellFileNotice(text); }, Qt::QueuedConnection);
    });
    TellHubFileNotices();
    Trace("main window shown");
    return true;
}

int COV2App::ExitInstance()
{
    // Whatever ended the event loop, the workers joined below must not wait for the GUI thread.
    ovp::BeginClosing();
    if (bridge_) {
        bridge_->SetWindows({}, {});
        bridge_->SetStockList({});
    }
    SetLogStrip({});
    ov::grid::SetLayoutNoticeSink({});
    if (mainFrame_) {
        mainFrame_->Destroy();
        mainFrame_.reset();
    }
    // The link's answers read the data hub: its thread ends first.
    if (engineLink_)
        engineLink_->StopThread();
    if (dataHub_) {
        // Its files are written while the user can still be told that one could not be.
        dataHub_->StopThread();
        dataHub_->SaveFiles();
        TellHubFileNotices();
    }
    dataHub_.reset();
    engineLink_.reset();
    linkHub_.reset();
    bridge_.reset();
    config_.reset();
    return 0;
}

int COV2App::Run(const std::vector<std::string>& args)
{
    if (!InitInstance(args)) {
        ExitInstance();
        return 1;
    }
    const int code = QApplication::exec();
    ExitInstance();
    return code;
}

int COV2App::RunExitPopup(ov::Packet& packet, QWidget* parent)
{
    if (answers_) {
        const int a = AppMessageBox(u"오르반트레이더를 종료합니다.\n증권사 접속 프로그램(API)도 함께 종료하시겠습니까?",
                                    ovp::MB_YESNOCANCEL);
        if (a != ovp::IDYES && a != ovp::IDNO)
            return 2;
        packet.RemoveTag(ov::tag::APIEND);
        packet.AddTagInt64(ov::tag::APIEND, a == ovp::IDYES ? 1 : 0);
        return 1;
    }
    CPopEnd popup;
    return popup.DoModalPacket(packet, parent, false);
}

ov::Packet& COV2App::Settings()
{
    return config_->Settings();
}

void COV2App::LoadConfig()
{
    // A load that migrates older settings saves them at once.
    if (config_->LoadConfig() == COV2Config::LoadResult::Loaded && config_->LastSave() &&
        *config_->LastSave() != COV2Config::SaveResult::Saved)
        TellConfigNotSaved();
}

bool COV2App::SaveConfig()
{
    if (config_->SaveConfig() == COV2Config::SaveResult::Saved)
        return true;
    TellConfigNotSaved();
    return false;
}

void COV2App::TellConfigNotSaved()
{
    Trace("config.dat could not be saved");
    Notice(u"환경파일을 저장할수 없습니다.");
    if (!std::exchange(toldConfigNotSaved_, true))
        AppMessageBox(u"환경파일을 저장할수 없습니다.", ovp::MB_OK);
}

void COV2App::TellHubFileNotices()
{
    for (const auto& text : dataHub_->TakeFileNotices())
        TellFileNotice(text);
}

void COV2App::TellFileNotice(const std::u16string& text)
{
    Trace(ovp::Utf16ToUtf8(text));
    Notice(text);
    AppMessageBox(text, ovp::MB_OK | ovp::MB_ICONEXCLAMATION);
}

void COV2App::Notice(std::u16string_view text)
{
    {
        std::lock_guard l(logStripLock_);
        if (!ovp::IsWindow(logStrip_)) {
            pendingNotices_.emplace_back(text);
            return;
        }
    }
    Log(kNoticeLevel, text);
}

void COV2App::SetLogStrip(ovp::Hwnd strip)
{
    std::vector<std::u16string> pending;
    {
        std::lock_guard l(logStripLock_);
        logStrip_ = strip;
        if (ovp::IsWindow(strip))
            pending.swap(pendingNotices_);
    }
    for (const auto& text : pending)
        Log(kNoticeLevel, text);
}

void COV2App::PostLog(int level, std::u16string_view text, bool send)
{
    if (text.size() > kMaxLogChars)
        text = text.substr(0, kMaxLogChars);
    if (trace_)
        Trace("log " + std::to_string(level) + " " + ovp::Utf16ToUtf8(std::u16string(text)));
    ovp::Hwnd strip;
    {
        std::lock_guard l(logStripLock_);
        strip = logStrip_;
    }
    // Before the strip exists nothing is made, so nothing can be left behind.
    if (!ovp::IsWindow(strip))
        return;
    auto packet = std::make_unique<ov::Packet>(ov::kind::kLogLine);
    packet->AddTagInt64(ov::tag::CD, level);
    packet->AddTag(ov::tag::MSG, ov::Packet::FreeText(text));
    ovp::Post<msg::Log>(strip, send ? 1 : 0, std::move(packet));
}

void COV2App::VLog(int level, bool send, const char* format, va_list args)
{
    char buffer[4 * (kMaxLogChars + 1)];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    std::u16string text = ovp::Utf8ToUtf16(buffer);
    PostLog(level, text, send);
}

void COV2App::LogF(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VLog(level, false, format, args);
    va_end(args);
}

void COV2App::LogAndSendF(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VLog(level, true, format, args);
    va_end(args);
}

std::u16string COV2App::DecodeData(const std::u16string& text) const
{
    // The decoder is not safe for two callers at once and hands back a buffer of its own: one
    // call at a time, the result copied before the next may overwrite it.
    std::lock_guard l(decodeLock_);
    if (!decode_)
        return {};
    const char16_t* out = decode_(text.c_str());
    return out ? std::u16string(out) : std::u16string();
}

void COV2App::SetDecoderForTesting(const char16_t* (*decode)(const char16_t*))
{
    std::lock_guard l(decodeLock_);
    decode_ = decode;
}

}  // namespace ovui
