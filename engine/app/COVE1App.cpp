#include "engine/app/COVE1App.h"

#include <unistd.h>

#include <QApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <system_error>
#include <thread>

#include "common/config/ConfigSecrets.h"
#include "common/session/EngineTokenFile.h"
#include "engine/EngineLog.h"
#include "engine/EngineMessageBox.h"
#include "engine/app/CMainFrame.h"
#include "engine/link/UiTransport.h"
#include "platform/dynlib/NativeName.h"
#include "platform/files/IniFile.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/process/ProcessControl.h"
#include "platform/shell/AnswerListDialogService.h"
#include "platform/shell/DialogService.h"
#include "platform/window/Window.h"

namespace ove {

COVE1App::COVE1App(EngineArgs args, std::filesystem::path programFolder, ov::ConfigSecrets* secrets)
    : args_(std::move(args)), folder_(std::move(programFolder)), secrets_(secrets), restart_(args_.restart)
{
    file_ = std::make_unique<ov::ConfigFile>(folder_ / "config.dat",
                                             ov::ConfigFile::BuildKey(KeyPrefixSetting(folder_), args_.memberSeq));
}

COVE1App::~COVE1App() = default;

std::string COVE1App::KeyPrefixSetting(const std::filesystem::path& programFolder)
{
    return ov::ConfigFile::KeyPrefixSetting(programFolder);
}

void COVE1App::LoadConfig()
{
    ov::ConfigFile::LoadResult result;
    {
        std::lock_guard lock(appMutex_);
        result = file_->Load(config_, secrets_);
    }
    // The user hears of it before he meets a login window without his saved ID, not after the
    // login has saved over it; the save then only keeps the file aside.
    if (result == ov::ConfigFile::LoadResult::Ignored && !toldUnreadable_) {
        toldUnreadable_ = true;
        toldKeptAside_ = true;
        kLog.warn("config.dat could not be read; it is kept aside at the next save");
        EngineMessageBox("설정 파일(config.dat)을 읽을 수 없어 저장된 로그인 정보와 설정을 불러오지 못했습니다.\n"
                         "로그인 정보를 다시 입력해 주세요. 읽지 못한 파일은 다음 저장 때 "
                         "config.dat.unreadable-(시각) 으로 보관합니다.",
                         ovp::MB_OK | ovp::MB_ICONEXCLAMATION);
    }
}

ov::ConfigFile::SaveReport COVE1App::SaveConfig()
{
    ov::ConfigFile::SaveReport report;
    {
        std::lock_guard lock(appMutex_);
        report = file_->Save(config_, secrets_);
    }
    if (report.result == ov::ConfigFile::SaveResult::TooLarge)
        kLog.warn("settings too large for config.dat; the file was kept as it was");
    else if (report.result == ov::ConfigFile::SaveResult::WriteFailed)
        kLog.warn("config.dat could not be written");
    // The user hears of it once a run: the settings stay in memory and every later save tries
    // the file again, so a box at each would only repeat itself.
    if (report.result != ov::ConfigFile::SaveResult::Saved && !toldNotSaved_) {
        toldNotSaved_ = true;
        EngineMessageBox("설정 파일(config.dat)을 저장할 수 없습니다.\n바뀐 설정은 프로그램을 종료하면 사라집니다.",
                         ovp::MB_OK | ovp::MB_ICONEXCLAMATION);
    }
    if (!report.keptAside.empty())
        kLog.warn("config.dat could not be read; it was kept as %s", report.keptAside.c_str());
    if (!report.keptAside.empty() && !toldKeptAside_) {
        toldKeptAside_ = true;
        EngineMessageBox("설정 파일(config.dat)을 읽을 수 없어 새 설정으로 저장했습니다.\n읽지 못한 파일은 " +
                             report.keptAside.filename().string() + " 으로 보관했습니다.",
                         ovp::MB_OK | ovp::MB_ICONEXCLAMATION);
    }
    if (report.secretsNotSaved && !toldNoSecretStore_) {
        toldNoSecretStore_ = true;
        EngineMessageBox(
            "비밀번호 보관소를 사용할 수 없어 비밀번호를 저장하지 못했습니다.\n다음 접속 때 다시 입력해 주세요.",
            ovp::MB_OK | ovp::MB_ICONEXCLAMATION);
    }
    return report;
}

bool COVE1App::BindDecoder()
{
    const std::string path = ovp::NativeModulePath((folder_ / "OVCommDEC.dll").string());
    if (!decoder_.open(path)) {
        EngineMessageBox("OVCommDEC.dll 를 찾을수 없습니다.", ovp::MB_OK);
        return false;
    }
    decode_ = decoder_.function<const char* (*)(const char*)>("GB_DEC_A");
    if (!decode_) {
        EngineMessageBox("GB_DEC 함수를 찾을수 없습니다.", ovp::MB_OK);
        return false;
    }
    return true;
}

std::string COVE1App::DecodeServerData(const std::string& encoded) const
{
    if (!decode_)
        return {};
    const char* out = decode_(encoded.c_str());
    return out ? std::string(out) : std::string();
}

bool COVE1App::KillOtherEngineInstance(pid_t holder, std::chrono::milliseconds grace)
{
    if (holder <= 0)
        return false;
    // Only our own program of our own user: the holder's pid must be among the exact-name matches.
    bool ours = false;
    for (pid_t pid : ovp::FindProcessesByName(kProgramName))
        ours = ours || pid == holder;
    if (!ours)
        return false;
    // Ask first: the engine saves its settings and closes as on the tray's exit.
    for (const auto& w : ovp::EnumPublishedWindows(CMainFrame::kClassName, {}))
        if (w.hwnd.pid() == static_cast<std::uint32_t>(holder))
            ovp::Post<ov::link::EngineCloseApp>(w.hwnd);
    if (ovp::WaitForProcess(holder, grace))
        return true;
    if (!ovp::TerminateProcess(holder))
        return false;
    return ovp::WaitForProcess(holder, std::chrono::milliseconds(5000));
}

bool COVE1App::TakeInstanceLock()
{
    auto lock = ovp::InstanceLock::TryAcquire(kInstanceName);
    if (lock.held()) {
        instance_.emplace(std::move(lock));
        return true;
    }
    const pid_t holder = lock.holderPid();
    if (EngineMessageBox("오르반트레이더가 이미실행중입니다.! 기존실행을 강제 종료하시겠습니까?", ovp::MB_YESNO) !=
        ovp::IDYES)
        return false;
    const bool ended = KillOtherEngineInstance(holder, std::chrono::milliseconds(5000));
    if (!ended)
        EngineMessageBox(
            "강제종료에 실패 했습니다.! \n자동매매에 문제가 발생할 수 있습니다. \n컴퓨터를 재부팅 해 주세요!",
            ovp::MB_OK);
    // The ended engine's lock went with it; take it now so this engine is the one instance.
    auto again = ovp::InstanceLock::TryAcquireRepeatedly(kInstanceName, ended ? 50 : 1, std::chrono::milliseconds(100));
    if (again.held()) {
        instance_.emplace(std::move(again));
        return true;
    }
    kLog.warn("runs without the single-instance lock");
    return true;  // start-up goes on, as the system does after a failed kill
}

int COVE1App::Run()
{
    std::unique_ptr<ovp::AnswerListDialogService> answers;
    if (const char* list = std::getenv("OVE1_TEST_ANSWERS")) {
        answers = std::make_unique<ovp::AnswerListDialogService>("OVE1", list);
        ovp::SetDialogServiceForTesting(answers.get());
    }
    struct Restore {
        bool on;
        ~Restore()
        {
            if (on)
                ovp::SetDialogServiceForTesting(nullptr);
        }
    } restore{answers != nullptr};

    try {
        if (!TakeInstanceLock())
            return 1;
    } catch (const std::system_error& e) {
        // Another user's folder, a symlink or a planted lock file: nothing of ours can be shared
        // safely there, so the engine does not start.
        kLog.warn("%s", e.what());
        EngineMessageBox(std::string("실행 폴더를 안전하게 사용할 수 없어 프로그램을 종료합니다.\n") + e.what(),
                         ovp::MB_OK | ovp::MB_ICONSTOP);
        return kExitRuntimeFolderRefused;
    }
    if (!BindDecoder())
        return 1;
    LoadConfig();

    PlatformUiTransport transport;
    CMainFrame frame(*this, transport);
    if (!frame.CreateFrame())
        return 1;
    // A user interface restarted while this engine runs finds it again through the token file
    // (private to this user); the file goes when the engine does.
    struct TokenFile {
        int member;
        bool written;
        ~TokenFile()
        {
            if (written)
                ov::EngineTokenFile::Remove(member, ::getpid());
        }
    } tokenFile{args_.memberSeq,
                !args_.uiToken.empty() && ov::EngineTokenFile::Write(args_.memberSeq, {::getpid(), args_.uiToken})};
    frame.show();
    kLog.info("running as member %d", args_.memberSeq);
    const int code = QApplication::exec();
    frame.Destroy();
    return code;
}

}  // namespace ove
