#pragma once
// The HTML dialog: a page of the program's own (ovres://app/<id>.html) in a web view, driven by a
// packet (title, placement, auto-close time, the question Cancel asks) and answering the page's
// script through window.external: JSPacket(text) runs a command, CallPacket() gives the packet's
// text, CallValue(tag) one of its values, ServiceAddress() the service's configured address.
// Modal (DoModalPacket, the caller's packet) or modeless (CreateModeless, usually an own copy,
// announced to the main window with UM_POPUP_OPENED / UM_POPUP_CLOSED, which deletes it).
//
// A page that cannot be had (no answer from its server, or an HTTP error status) is never shown as
// the web engine's error page: the dialog shows the program's own message and a 닫기 button, which
// ends it as Cancel does.
//
// Only the program's own pages and pages of the service's configured origin (scheme, host and
// port compared exactly, checked on every document and again on every call) get those calls; the
// loader pages follow only http(s) addresses. A page's command 27 reaches the main view as a new
// packet; the main view then asks the user in its close-price popup, so a page never orders.
// GUI thread only.
#include <functional>
#include <memory>

#include <QString>

#include "common/link/WindowMessages.h"
#include "common/packet/Packet.h"
#include "platform/html/HtmlBridgeHandler.h"
#include "platform/window/Messages.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/WidgetWindow.h"

class QEventLoop;

namespace ovp {
class HtmlPanel;
}

namespace ov {

// Command 27 of a page: wParam kPageCommandPacket and a new packet that the main view owns. The system sends it
// as UM_PACKET; it has a number of its own here, so that UM_PACKET to the main view stays the
// value message its other senders post.
inline constexpr ovp::UINT UM_PAGE_COMMAND = ovp::WM_APP + 0x230;
using UmDialogPacket = ovp::OwnedMessage<UM_PAGE_COMMAND, Packet>;
inline constexpr ovp::WPARAM kPageCommandPacket = 1000;  // the packet's kind, kind::kPageCommand

class COVDlg : public ovp::WidgetWindow, private ovp::HtmlBridgeHandler {
public:
    // Where the dialog's commands go. Every member may stay empty (nothing is done then).
    struct Links {
        ovp::Hwnd mainWindow;  // UM_POPUP_OPENED / UM_POPUP_CLOSED, command 28's WM_CLOSE
        ovp::Hwnd mainView;    // command 27's UM_PACKET (wParam 1000)
        // Sends a packet on the relay-server session (command 19 of a modeless dialog).
        std::function<int(const Packet&)> sendToRelay;
        // Ends the engine program this user interface started (WM_CLOSE of a modal dialog).
        std::function<void()> endEngine;
        // The service's web address: its origin gets the page calls; the calendar page lies under it.
        QString serviceAddress;
    };

    // Templates (sizes in pixels of the system's dialog units) and pages.
    static constexpr int kTemplateCaption = 328;    // caption and system menu
    static constexpr int kTemplateResizable = 344;  // caption "Dialog", sizing border
    static constexpr int kTemplateNoCaption = 406;  // no caption
    static constexpr int kPageDefault = 329;        // an empty page with the scripts
    static constexpr int kPageLoader = 341;         // follows the packet's URL
    static constexpr int kPageCalendar = 345;       // the service's material calendar
    static constexpr ovp::UINT_PTR kOkTimer = 1545;
    static constexpr ovp::UINT_PTR kSilentTimer = 1546;
    // The main window's title that command 29 looks for.
    static constexpr const char* kMainWindowTitle = "오르반트레이더V1.5";

    COVDlg(int templateId, int htmlId, QWidget* parent, Links links);
    // The dialog made by name: the caption template, the default page, no parent and no links.
    COVDlg();
    ~COVDlg() override;

    // Runs the dialog modally on p (not owned; null keeps the packet it has): 1 OK, 2 Cancel.
    int DoModalPacket(Packet* p);
    // Shows the dialog modeless on a copy of p (copy) or on p itself, which then outlives it.
    bool CreateModeless(Packet* p, bool copy);

    // The three calls of the page's window.external.
    void JSPacket(const QString& text);
    QString CallPacket() const;
    QString CallValue(const QString& tag) const;

    ovp::HtmlPanel& View() const { return *view_; }
    // The message shown in place of a page that could not be had (null until one failed).
    QWidget* UnreachableMessage() const { return unreachable_; }
    bool IsModal() const { return modal_; }
    // The service origin that gets the page calls ("" when the address is not a web address).
    QString ServiceOrigin() const;

    // The value of the first "<tag>" up to the first "</tag>" of a packet text, def when missing:
    // the packet's own rule, for tag names of any script (the pages use Korean ones).
    static QString TagValue(const QString& text, const QString& tag, const QString& def = {});

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QString call(const QString& method, const QStringList& args) override;
    void Init();
    void Place();
    void End(int result);
    void OnCancel();
    void StartSystemMoveOrSize(int hitCode);
    void ShowUnreachable();

    const int templateId_;
    const int htmlId_;
    QWidget* parent_;
    Links links_;
    Packet* packet_ = nullptr;
    std::unique_ptr<Packet> ownPacket_;
    bool modal_ = false;
    bool destroyed_ = false;
    ovp::HtmlPanel* view_ = nullptr;
    QWidget* unreachable_ = nullptr;
    QEventLoop* loop_ = nullptr;
};

}  // namespace ov
