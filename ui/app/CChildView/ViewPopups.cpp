#include "ui/app/CChildView/ViewPopups.h"

#include <string>

#include "common/link/PacketKinds.h"
#include "common/link/WindowMessages.h"
#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"
#include "platform/files/IniFile.h"
#include "platform/shell/HtmlPanel.h"
#include "platform/shell/ProgramClosing.h"
#include "platform/shell/UrlOpener.h"
#include "platform/text/Codepage.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/WidgetWindow.h"
#include "ui/app/CChildView/ViewMessages.h"
#include "ui/popups/CPopGongji.h"

namespace ovui {
namespace {
constexpr const char* kDefaultServiceUrl = "http://127.0.0.1:8080/";

QString EndingInSlash(QString url)
{
    if (!url.endsWith(u'/'))
        url += u'/';
    return url;
}
}  // namespace

bool ViewPopups::OnCommand(int id)
{
    switch (id) {
    case kSettings:
        OpenSettings();
        return true;
    case kCalendar:
        OpenCalendar();
        return true;
    case kCloseSearch:
        OpenClosingSearch();
        return true;
    default:
        return false;
    }
}

void ViewPopups::Route(ovp::MessageRouter& r)
{
    r.On<msg::ViewWebPage>([this](ovp::WPARAM, std::unique_ptr<ov::Packet> page) { ShowBox(std::move(page)); })
        .On<msg::ViewNotice>([this](ovp::WPARAM, std::unique_ptr<ov::Packet> notice) { ShowBox(std::move(notice)); })
        .On<ov::UmDialogPacket>(
            [this](ovp::WPARAM, std::unique_ptr<ov::Packet> command) { OnPageCommand(std::move(command)); });
}

void ViewPopups::OpenSettings()
{
    if (settings_.Broadcasting())
        return;
    // The engine writes its settings first, so the file read here is the one it keeps (and a save
    // of the engine's can never come after the one the popup makes).
    ov::Packet save(ov::kind::kSettings);
    save.AddTag(ov::tag::CMD, u"SAVE");
    settings_.SendToEngineAndWait(save);
    ov::Packet& settings = settings_.ReloadSettings();
    settings.SetTagInt64(ov::tag::WW, 560);
    settings.SetTagInt64(ov::tag::HH, 450);
    settings.SetTag(ov::tag::TIT, u"환경설정");
    host_.Trace("settings requested");
    // The popup changes the settings packet itself, saves it and tells the engine.
    settings_.RunPopup(PopupKind::Settings, settings);
}

QString ViewPopups::WebSetting(const char* key, const char* fallback) const
{
    return QString::fromStdString(
        ovp::IniFile::GetString(host_.ProgramFolder() / "ovtrader.ini", "web", key, fallback));
}

QString ViewPopups::ServiceAddress() const
{
    return EndingInSlash(WebSetting("ServiceUrl", kDefaultServiceUrl));
}

ov::COVDlg::Links ViewPopups::DialogLinks(const QString& serviceAddress) const
{
    ov::COVDlg::Links links;
    links.mainWindow = host_.MainWindow();
    links.mainView = host_.View()->handle();
    links.sendToRelay = [&host = host_](const ov::Packet& p) { return host.SendToRelay(p) ? 1 : -1; };
    // Closing a modal page's window ends the engine this program started, and no other.
    links.endEngine = [&host = host_] {
        if (const ovp::Hwnd window = host.EngineWindow())
            ovp::PostMessage(window, ov::link::UM_CLOSE_APP, 0, 0);
    };
    links.serviceAddress = serviceAddress;
    return links;
}

ov::Packet ViewPopups::DialogPacket(const char16_t* title, int ww, int hh) const
{
    ov::Packet p(ov::kind::kPlain);
    p.AddTagInt64(ov::tag::XX, 100);
    p.AddTagInt64(ov::tag::YY, 100);
    p.AddTag(ov::tag::DLGTIT, title);
    p.AddTagInt64(ov::tag::WW, ww);
    p.AddTagInt64(ov::tag::HH, hh);
    p.AddTag(ov::tag::CMSG, u"-");
    p.AddTagInt64(ov::tag::OVSEQ, host_.MemberSeq());
    return p;
}

// A modeless dialog on its own copy of the packet; Qt deletes it once it closed (after it told
// the main window).
ov::COVDlg* ViewPopups::OpenModeless(int templateId, int page, ov::Packet& packet, const QString& serviceAddress)
{
    // No empty window where a page cannot be shown (the user has been told why once).
    if (ovp::HtmlPanel::refusePage())
        return nullptr;
    auto* dlg = new ov::COVDlg(templateId, page, host_.View(), DialogLinks(serviceAddress));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->CreateModeless(&packet, true);
    return dlg;
}

void ViewPopups::OpenCalendar()
{
    ov::Packet p = DialogPacket(u"재료달력", 1020, 810);
    const std::string date = std::to_string(host_.TradingDate());
    // The page reads the year and month by their Korean tag names.
    const std::u16string text = p.GetText();
    const std::u16string year = ovp::Utf8ToUtf16(date.size() >= 4 ? date.substr(0, 4) : std::string());
    const std::u16string month = ovp::Utf8ToUtf16(date.size() >= 6 ? date.substr(4, 2) : std::string());
    p.SetText(text.substr(0, text.size() - 6) + u"<년>" + year + u"</년><월>" + month + u"</월></PKT>");
    OpenModeless(ov::COVDlg::kTemplateCaption, ov::COVDlg::kPageCalendar, p, ServiceAddress());
}

void ViewPopups::OpenPageWindow(std::u16string_view title, const QString& url)
{
    ov::Packet p = DialogPacket(std::u16string(title).c_str(), 1020, 700);
    p.AddTag(ov::tag::URL, ov::Packet::FreeText(url.toStdU16String()));
    if (pageRunner_) {
        pageRunner_(p);
        return;
    }
    OpenModeless(ov::COVDlg::kTemplateResizable, ov::COVDlg::kPageLoader, p, ServiceAddress());
}

void ViewPopups::OpenServicePage(const char* key, const char* fallback, std::u16string_view title)
{
    QString url = WebSetting(key, "");
    if (url.isEmpty()) {
        url = QString::fromLatin1(fallback);
        if (!url.startsWith(QLatin1String("http")))
            url = ServiceAddress() + url;
    }
    // Only http(s) addresses leave the program, as one argument to the desktop's opener.
    if (!ovp::CurrentUrlOpener().openUrl(url) && ovp::UrlOpener::isOpenable(url))
        OpenPageWindow(title, url);
}

void ViewPopups::ShowConsentPage()
{
    // Every relay login asks again while the member has not answered: the page already up is the
    // one to answer, never a second over it.
    if (consent_ && !consent_->isHidden()) {
        consent_->raise();
        consent_->activateWindow();
        host_.Trace("consent page already shown");
        return;
    }
    // The consent server's address is a setting; by default the service's own web server. Only
    // its origin reaches the page's calls.
    QString server = WebSetting("ConsentUrl", "");
    server = server.isEmpty() ? ServiceAddress() : EndingInSlash(server);
    const QPoint at = host_.View()->mapToGlobal(QPoint(0, 0)) + QPoint(100, 100);
    ov::Packet p(ov::kind::kPlain);
    p.AddTagInt64(ov::tag::XX, at.x());
    p.AddTagInt64(ov::tag::YY, at.y());
    p.AddTag(ov::tag::DLGTIT, u"동의창");
    p.AddTagInt64(ov::tag::WW, 800);
    p.AddTagInt64(ov::tag::HH, 602);
    p.AddTag(
        ov::tag::URL,
        (server + QStringLiteral("bc_agree.aspx?mbrno=%1&evt_seq=%2").arg(host_.MemberSeq()).arg(host_.LiveEventSeq()))
            .toStdU16String());
    host_.Trace("consent page shown");
    if (pageRunner_) {
        pageRunner_(p);
        return;
    }
    consent_ = OpenModeless(ov::COVDlg::kTemplateNoCaption, ov::COVDlg::kPageLoader, p, server);
}

void ViewPopups::OpenClosingSearch()
{
    ov::Packet p = DialogPacket(u"종가검색기", 1024, 810);
    p.AddTag(ov::tag::URL, (ServiceAddress() + QStringLiteral("closing/search.html")).toStdU16String());
    OpenModeless(ov::COVDlg::kTemplateResizable, ov::COVDlg::kPageLoader, p, ServiceAddress());
}

void ViewPopups::ShowBox(std::unique_ptr<ov::Packet> box)
{
    // A flood of notices cannot stack boxes without end: a few wait their turn, the rest go.
    constexpr std::size_t kMaxWaiting = 16;
    if (boxes_.size() >= kMaxWaiting) {
        host_.Trace("notice " + std::to_string(ov::ToInt(box->GetGBN())) + " dropped: too many waiting");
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

void ViewPopups::ShowWebPage(const ov::Packet& page)
{
    if (pageRunner_) {
        pageRunner_(page);
        return;
    }
    if (ovp::HtmlPanel::refusePage())
        return;
    ov::Packet p(page.GetText());
    p.SetTag(ov::tag::CMSG, u"-");
    ov::COVDlg dlg(ov::COVDlg::kTemplateCaption, ov::COVDlg::kPageLoader, host_.View(), DialogLinks(ServiceAddress()));
    dlg.DoModalPacket(&p);
}

void ViewPopups::ShowNotice(const ov::Packet& notice)
{
    ov::Packet shown(notice.GetText());
    CPopGongji popup;
    host_.Trace("notice shown: " + ovp::Utf16ToUtf8(shown.GetTag(ov::tag::MSG)));
    popup.RunNotice(shown, host_.View());
}

void ViewPopups::OnPageCommand(std::unique_ptr<ov::Packet> command)
{
    if (command->GetTagInt64(ov::tag::CMD, 0) != 27)
        return;
    // The page only opens the close-price trading popup: the user confirms there, so nothing is
    // ever ordered on a page's behalf.
    const QString text = QString::fromStdU16String(command->GetText());
    const QString code = ov::COVDlg::TagValue(text, QStringLiteral("종목코드"));
    QString price = ov::COVDlg::TagValue(text, QStringLiteral("현재가"));
    if (price.isEmpty())
        price = ov::COVDlg::TagValue(text, QStringLiteral("전일종가"));
    host_.Trace("page asks for close-price trading of " + code.toStdString() + " at " + price.toStdString());
    host_.CloseTrade(code.toStdU16String(), static_cast<int>(ov::ParseInt64(price.toStdU16String())));
}

}  // namespace ovui
