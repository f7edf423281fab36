// The main view's HTML dialogs: the material calendar and the closing-price search (modeless, on
// the service's web pages), the live-broadcast consent page (modeless), the relay server's web
// pages (4001, modal), and the pages' command 27.
// The service's address is the setting ServiceUrl in [web] of ovtrader.ini; only pages of its
// origin (and the program's own) reach the dialogs' calls.
#include <QString>
#include <string>

#include "common/link/WindowMessages.h"
#include "common/numbers/NumberText.h"
#include "common/ui/html/COVDlg.h"
#include "platform/files/IniFile.h"
#include "platform/text/Codepage.h"
#include "ui/app/CChildView.h"

#include "platform/shell/ProgramClosing.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"

namespace ovui {
namespace {

constexpr const char* kDefaultServiceUrl = "http://127.0.0.1:8080/";

QString ServiceUrl(COV2App& app)
{
    QString url = QString::fromStdString(
        ovp::IniFile::GetString(app.ProgramFolder() / "ovtrader.ini", "web", "ServiceUrl", kDefaultServiceUrl));
    if (!url.endsWith(u'/'))
        url += u'/';
    return url;
}

ov::COVDlg::Links LinksOf(COV2App& app, ovp::Hwnd view)
{
    ov::COVDlg::Links links;
    CMainFrame* frame = app.MainFrame();
    links.mainWindow = frame ? frame->handle() : ovp::Hwnd{};
    links.mainView = view;
    links.sendToRelay = [&app](const ov::Packet& p) {
        return app.MainFrame() && app.MainFrame()->SendToRelay(p) ? 1 : -1;
    };
    // Closing a modal page's window ends the engine this program started, and no other.
    links.endEngine = [&app] {
        if (const ovp::Hwnd engine = app.Link().EngineWindow())
            ovp::PostMessage(engine, ov::link::UM_CLOSE_APP, 0, 0);
    };
    links.serviceAddress = ServiceUrl(app);
    return links;
}

// A modeless dialog on its own copy of the packet; Qt deletes it once it closed (after it told
// the main window).
void OpenModeless(COV2App& app, CChildView& view, int templateId, int page, ov::Packet& packet)
{
    auto* dlg = new ov::COVDlg(templateId, page, &view, LinksOf(app, view.handle()));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->CreateModeless(&packet, true);
}

ov::Packet DialogPacket(COV2App& app, const char16_t* title, int ww, int hh)
{
    ov::Packet p(ov::kind::kPlain);
    p.AddTagInt64("XX", 100);
    p.AddTagInt64("YY", 100);
    p.AddTag("DLGTIT", title);
    p.AddTagInt64("WW", ww);
    p.AddTagInt64("HH", hh);
    p.AddTag("CMSG", u"-");
    p.AddTagInt64("OVSEQ", app.memberSeq);
    return p;
}

}  // namespace

void CChildView::OpenCalendar()
{
    ov::Packet p = DialogPacket(app_, u"재료달력", 1020, 810);
    const std::string date = std::to_string(app_.Hub().TradingDate());
    // The page reads the year and month by their Korean tag names.
    const std::u16string text = p.GetText();
    const std::u16string year = ovp::Utf8ToUtf16(date.size() >= 4 ? date.substr(0, 4) : std::string());
    const std::u16string month = ovp::Utf8ToUtf16(date.size() >= 6 ? date.substr(4, 2) : std::string());
    p.SetText(text.substr(0, text.size() - 6) + u"<년>" + year + u"</년><월>" + month + u"</월></PKT>");
    OpenModeless(app_, *this, ov::COVDlg::kTemplateCaption, ov::COVDlg::kPageCalendar, p);
}

QString CChildView::ServiceAddress() const
{
    return ServiceUrl(app_);
}

void CChildView::OpenPageWindow(std::u16string_view title, const QString& url)
{
    ov::Packet p = DialogPacket(app_, std::u16string(title).c_str(), 1020, 700);
    p.AddTag("URL", ov::Packet::FreeText(url.toStdU16String()));
    if (pageRunner_) {
        pageRunner_(p);
        return;
    }
    OpenModeless(app_, *this, ov::COVDlg::kTemplateResizable, ov::COVDlg::kPageLoader, p);
}

void CChildView::ShowConsentPage()
{
    // The consent server's address is a setting; by default the service's own web server. Only
    // its origin reaches the page's calls.
    QString server =
        QString::fromStdString(ovp::IniFile::GetString(app_.ProgramFolder() / "ovtrader.ini", "web", "ConsentUrl", ""));
    if (server.isEmpty())
        server = ServiceUrl(app_);
    else if (!server.endsWith(u'/'))
        server += u'/';
    const QPoint at = mapToGlobal(QPoint(0, 0)) + QPoint(100, 100);
    ov::Packet p(ov::kind::kPlain);
    p.AddTagInt64("XX", at.x());
    p.AddTagInt64("YY", at.y());
    p.AddTag("DLGTIT", u"동의창");
    p.AddTagInt64("WW", 800);
    p.AddTagInt64("HH", 602);
    p.AddTag("URL",
             (server + QStringLiteral("bc_agree.aspx?mbrno=%1&evt_seq=%2").arg(app_.memberSeq).arg(app_.liveEventSeq))
                 .toStdU16String());
    app_.Trace("consent page shown");
    if (pageRunner_) {
        pageRunner_(p);
        return;
    }
    auto links = LinksOf(app_, handle());
    links.serviceAddress = server;
    auto* dlg = new ov::COVDlg(ov::COVDlg::kTemplateNoCaption, ov::COVDlg::kPageLoader, this, std::move(links));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->CreateModeless(&p, true);
}

void CChildView::OpenClosingSearch()
{
    ov::Packet p = DialogPacket(app_, u"종가검색기", 1024, 810);
    p.AddTag("URL", (ServiceUrl(app_) + QStringLiteral("closing/search.html")).toStdU16String());
    OpenModeless(app_, *this, ov::COVDlg::kTemplateResizable, ov::COVDlg::kPageLoader, p);
}

void CChildView::ShowBox(std::unique_ptr<ov::Packet> box)
{
    // A flood of notices cannot stack boxes without end: a few wait their turn, the rest go.
    constexpr std::size_t kMaxWaiting = 16;
    if (boxes_.size() >= kMaxWaiting) {
        app_.Trace("notice " + std::to_string(ov::ToInt(box->GetGBN())) + " dropped: too many waiting");
        return;
    }
    boxes_.push_back(std::move(box));
    if (boxOpen_)
        return;  // the open one's loop shows it when it ends
    boxOpen_ = true;
    // A close (the engine's tray exit, a refused login) may come inside a box's loop: what waits
    // then is not shown any more.
    while (!boxes_.empty() && !ovp::Closing()) {
        const std::unique_ptr<ov::Packet> next = std::move(boxes_.front());
        boxes_.pop_front();
        if (next->GetGBN() == ov::kind::kWebPage)
            ShowWebPage(*next);
        else
            ShowNotice(*next);
    }
    boxes_.clear();
    boxOpen_ = false;
}

void CChildView::ShowWebPage(const ov::Packet& page)
{
    if (pageRunner_) {
        pageRunner_(page);
        return;
    }
    ov::Packet p(page.GetText());
    p.SetTag("CMSG", u"-");
    ov::COVDlg dlg(ov::COVDlg::kTemplateCaption, ov::COVDlg::kPageLoader, this, LinksOf(app_, handle()));
    dlg.DoModalPacket(&p);
}

void CChildView::OnPageCommand(std::unique_ptr<ov::Packet> command)
{
    if (command->GetTagInt64("CMD", 0) != 27)
        return;
    // The page only opens the close-price trading popup: the user confirms there, so nothing is
    // ever ordered on a page's behalf.
    const QString text = QString::fromStdU16String(command->GetText());
    const QString code = ov::COVDlg::TagValue(text, QStringLiteral("종목코드"));
    QString price = ov::COVDlg::TagValue(text, QStringLiteral("현재가"));
    if (price.isEmpty())
        price = ov::COVDlg::TagValue(text, QStringLiteral("전일종가"));
    app_.Trace("page asks for close-price trading of " + code.toStdString() + " at " + price.toStdString());
    OpenClosingTradePopup(code.toStdU16String(), static_cast<int>(ov::ParseInt64(price.toStdU16String())));
}

}  // namespace ovui
