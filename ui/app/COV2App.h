#pragma once
// The user-interface program's application object: keeps OV2 to one instance, reads the command
// line the launcher passes, brings the program up in its fixed order (settings packet, data hub,
// engine link, fonts, main frame, decoder, config.dat), and owns what most windows read: the
// settings packet, the member sequence number, the relay address, the shared fonts, the
// live-broadcast values and the log entry point that feeds the log strip.
//
// Threads: made, started and ended on the GUI thread, which alone reads and changes the settings
// packet. Log, LogAndSend and DecodeData may be called from any thread: they format into their
// own buffer and post. One object per process, reached through COV2App::Get().
//
// Test seam: OV2_TEST_ANSWERS ("6,1") answers the program's questions in order instead of
// showing them, writing each to stderr as "OV2 asks: ..."; OV2_TRACE=1 writes the log lines and
// the start-up steps to stderr as "OV2: ...".
#include <atomic>
#include <cstdarg>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QFont>

class QStyle;

#include "common/link/WindowNames.h"
#include "platform/window/Hwnd.h"

namespace ov {
template <class Ch>
class BasicPacket;
using Packet = BasicPacket<char16_t>;
}  // namespace ov
namespace ovp {
class AnswerListDialogService;
class DynamicLibrary;
class InstanceLock;
}  // namespace ovp

namespace ovui {

class CDataHub;
class CEngineLink;
class CMainFrame;
class COV2Config;
class AppBridge;
class CChildView;
class LinkHub;
class PaneData;
class WindowSeams;

class COV2App {
public:
    static constexpr std::string_view kInstanceName = ov::link::kUiInstanceLock;
    static constexpr std::string_view kProgramName = "OV2";
    static constexpr std::size_t kMaxLogChars = 1023;
    static constexpr int kNoticeLevel = 3;  // the level of the program's own notices in the log strip

    explicit COV2App(std::filesystem::path programFolder);
    ~COV2App();
    COV2App(const COV2App&) = delete;
    COV2App& operator=(const COV2App&) = delete;

    static COV2App* Get();

    // The start-up; false ends the program (no window is left). `args` follow the program name.
    bool InitInstance(const std::vector<std::string>& args);
    // Ends what InitInstance made, in reverse; returns the exit code.
    int ExitInstance();
    // InitInstance, the event loop, ExitInstance.
    int Run(const std::vector<std::string>& args);

    // --- logging (any thread) ---
    void Log(int level, std::u16string_view text) { PostLog(level, text, false); }
    void LogAndSend(int level, std::u16string_view text) { PostLog(level, text, true); }
    // printf-style with UTF-8 format and arguments; cut at 1,023 characters.
    void LogF(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogAndSendF(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void SetLogStrip(ovp::Hwnd strip);
    void Trace(const std::string& line) const;
    // A line the user must see in the log strip even when it is written before the strip is
    // wired (start-up): it then waits for SetLogStrip. Any thread.
    void Notice(std::u16string_view text);

    // The decoder library's GB_DEC; empty when it is not bound. Any thread, one call at a time.
    std::u16string DecodeData(const std::u16string& text) const;
    void SetDecoderForTesting(const char16_t* (*decode)(const char16_t*));

    // --- settings (GUI thread) ---
    ov::Packet& Settings();
    // A failed save of config.dat (also the one that follows the load of an older file) is told
    // in the log strip every time and in a box once a run. SaveConfig answers whether the file
    // now holds the settings.
    void LoadConfig();
    bool SaveConfig();

    // The hub whole, for those that feed or own a part of it (the frame's relay routing, the view's
    // worker and lists); the windows the program makes read it as HubData, which does not need the
    // hub's header.
    CDataHub& Hub() { return *dataHub_; }
    PaneData& HubData();
    CEngineLink& Link() { return *engineLink_; }
    CMainFrame* MainFrame() { return mainFrame_.get(); }
    const std::filesystem::path& ProgramFolder() const { return folder_; }
    AppBridge& Bridge() { return *bridge_; }
    // The popup runners and child-window factories the windows of the lower libraries call
    // (AppSeams.cpp installs them); from construction to destruction.
    WindowSeams& Seams() { return *seams_; }
    // True when the program's questions are answered from OV2_TEST_ANSWERS.
    bool AnswersFromList() const { return answers_ != nullptr; }

    // The exit popup over `parent` on its packet (PROFIT, PROFITRT, WW, HH): 1 for exit (APIEND
    // written), 2 for cancel. Under OV2_TEST_ANSWERS the question is answered from the list
    // (yes: exit with the engine, no: exit without it, else cancel). GUI thread.
    int RunExitPopup(ov::Packet& packet, QWidget* parent);

    // What the command line gave.
    std::string relayHost;
    int relayPort = 8484;
    int memberSeq = 0;

    // Live-broadcast values of the last 8004 / 8007 (GUI thread).
    int liveRunning = 0;
    std::u16string liveAgree = u"N", liveDisagree = u"N", liveDisabled = u"N";
    int liveEventSeq = 0;
    // Test seam: called with the main view when its panes are in their slots, before its worker
    // starts, so a test puts its doubles there (the slots take no window once the worker runs).
    std::function<void(CChildView&)> installPaneDoubles;
    // Windows that get UM_CLOSE_DROPDOWN when the main view closes open drop lists.
    std::vector<ovp::Hwnd> dropdownOwners;

    // The look of the toolkit's own controls, installed at start-up (the application owns it).
    QStyle* VisualManager() const { return visualManager_; }

    // The shared fonts.
    QFont fontArial7, fontArial8, fontGulim9, fontGulim9Bold, fontGulim10, fontGulim10Bold, fontDotum9;

private:
    bool TakeInstanceLock();
    void CreateFonts();
    bool BindDecoder();
    void PostLog(int level, std::u16string_view text, bool send);
    void TellConfigNotSaved();
    // What the data hub found of its files at start-up: in the log strip and a box, once.
    void TellHubFileNotices();
    // A damaged user file kept aside: in the log strip and a box.
    void TellFileNotice(const std::u16string& text);
    void VLog(int level, bool send, const char* format, va_list args);

    const std::filesystem::path folder_;
    std::unique_ptr<WindowSeams> seams_;
    std::unique_ptr<ovp::AnswerListDialogService> answers_;
    std::unique_ptr<ovp::InstanceLock> instance_;
    std::unique_ptr<COV2Config> config_;
    std::unique_ptr<AppBridge> bridge_;
    std::unique_ptr<CDataHub> dataHub_;
    std::unique_ptr<LinkHub> linkHub_;
    std::unique_ptr<CEngineLink> engineLink_;
    std::unique_ptr<CMainFrame> mainFrame_;
    std::unique_ptr<ovp::DynamicLibrary> decoder_;
    const char16_t* (*decode_)(const char16_t*) = nullptr;
    mutable std::mutex decodeLock_;  // the decoder returns a buffer of its own
    mutable std::mutex logStripLock_;
    ovp::Hwnd logStrip_{};
    std::vector<std::u16string> pendingNotices_;  // under logStripLock_
    bool toldConfigNotSaved_ = false;
    QStyle* visualManager_ = nullptr;
    bool trace_ = false;
};

// Message boxes of the user interface, through the platform's dialog service.
int AppMessageBox(const std::u16string& text, unsigned type);

// The program's message popup (CPopMessageBox) over `parent`: mode 1 shows "확인" only, any other
// mode "확인" and "취소"; 1 for confirm, 2 for cancel. GUI thread only. Under OV2_TEST_ANSWERS the
// question is answered from the list instead (ok or yes: 1, else 2).
int ShowAppMessagePopup(QWidget* parent, const std::u16string& text, const std::u16string& title, int mode);

}  // namespace ovui
