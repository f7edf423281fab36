#pragma once
// The main view's popups: the settings popup, the material calendar and the closing-price search
// (modeless pages of the service's web server), the program's own page window, the live-broadcast
// consent page, and the relay server's notices (4000) and pages (4001) the view's worker hands
// over, shown one at a time in their order; a page's command 27 asks for close-price trading.
// The service's address is the setting ServiceUrl in [web] of ovtrader.ini; only pages of its
// origin (and the program's own) reach the dialogs' calls. GUI thread.
#include <QPointer>
#include <QString>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/packet/Packet.h"
#include "common/ui/html/COVDlg.h"
#include "platform/window/Hwnd.h"
#include "ui/core/slots/WindowSeams.h"

namespace ovp {
class MessageRouter;
class WidgetWindow;
}  // namespace ovp

namespace ovui {

class ViewPopups {
public:
    // What the popups and pages may call, by role, each implemented outside the view
    // (ui/app/AppViewHosts.h).
    //
    // The pages and notices: the view, the program's folder, the main frame, the member and day.
    class Host {
    public:
        virtual ~Host() = default;
        virtual ovp::WidgetWindow* View() = 0;              // every popup's parent
        virtual std::filesystem::path ProgramFolder() = 0;  // where ovtrader.ini is
        // The main frame (none while there is none), its relay session, and the engine's window.
        virtual ovp::Hwnd MainWindow() = 0;
        virtual bool SendToRelay(const ov::Packet& p) = 0;
        virtual ovp::Hwnd EngineWindow() = 0;
        // The member and the day the pages are asked for.
        virtual int MemberSeq() = 0;
        virtual int LiveEventSeq() = 0;
        virtual int TradingDate() = 0;
        // A page's close-price trading request: the strategy popup, where the user confirms.
        virtual void CloseTrade(const std::u16string& code, int price) = 0;
        virtual void Trace(const std::string& line) = 0;
    };
    // The settings popup: refused during a broadcast; the engine saves its settings first, which
    // are then read again, and the popup runs on them.
    class SettingsHost {
    public:
        virtual ~SettingsHost() = default;
        virtual bool Broadcasting() = 0;
        // Sends and waits until the engine has taken the packet (at most a send's time-out); the
        // windows go on painting meanwhile.
        virtual void SendToEngineAndWait(const ov::Packet& p) = 0;
        virtual ov::Packet& ReloadSettings() = 0;
        virtual int RunPopup(PopupKind kind, ov::Packet& p) = 0;
    };
    enum Command { kSettings = 117, kCalendar = 118, kCloseSearch = 121 };

    ViewPopups(Host& host, SettingsHost& settings) : host_(host), settings_(settings) {}

    // True when the command was one of the three.
    bool OnCommand(int id);
    // The worker's notices and pages, and the pages' commands.
    void Route(ovp::MessageRouter& r);

    // Shows a 4000 notice or 4001 page (one at a time, in their order; a few wait, the rest go).
    void ShowBox(std::unique_ptr<ov::Packet> box);
    // The service's web address (ServiceUrl in [web] of ovtrader.ini), ending in '/'.
    QString ServiceAddress() const;
    // A page in the program's own page window (modeless, with a caption; ESC or the page's close
    // command closes it; a page that cannot be had shows the program's message and 닫기 instead).
    void OpenPageWindow(std::u16string_view title, const QString& url);
    // A page of the service that a button opens: the setting `key` of [web] in ovtrader.ini, else
    // `fallback`, an address without a scheme lying under ServiceUrl. The desktop's browser shows
    // it; where none opens it, the program's own page window does. Only http(s) addresses go out.
    void OpenServicePage(const char* key, const char* fallback, std::u16string_view title);
    // The live-broadcast consent page at the view's corner + (100, 100), 800 x 602 (modeless); one
    // at a time: while it is open it is brought to the front instead.
    void ShowConsentPage();
    // Tests replace the pages' HTML dialogs, which need a web engine, with a runner.
    void SetPageRunnerForTesting(std::function<void(const ov::Packet&)> runner) { pageRunner_ = std::move(runner); }

private:
    void OpenSettings();
    void OpenCalendar();
    void OpenClosingSearch();
    void ShowWebPage(const ov::Packet& page);
    // A relay notice (4000, TIT set) in the notice popup over the view, until the user closes it.
    void ShowNotice(const ov::Packet& notice);
    void OnPageCommand(std::unique_ptr<ov::Packet> command);
    QString WebSetting(const char* key, const char* fallback) const;
    ov::Packet DialogPacket(const char16_t* title, int ww, int hh) const;
    // What a dialog may reach of the program; its page calls only from `serviceAddress`'s origin.
    ov::COVDlg::Links DialogLinks(const QString& serviceAddress) const;
    ov::COVDlg* OpenModeless(int templateId, int page, ov::Packet& packet, const QString& serviceAddress);

    Host& host_;
    SettingsHost& settings_;
    // Notices and pages waiting for the one on show.
    std::deque<std::unique_ptr<ov::Packet>> boxes_;
    bool boxOpen_ = false;
    std::function<void(const ov::Packet&)> pageRunner_;
    QPointer<ov::COVDlg> consent_;  // the consent page while it is open (it deletes itself on close)
};

}  // namespace ovui
