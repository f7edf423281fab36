// The caption, band and status-band controls of the main view: made in their order, placed on
// every layout (normal or live mode), and the commands the view handles itself.
#include <QWindow>

#include "common/packet/Packet.h"
#include "common/ui/CBitButton.h"
#include "common/ui/CRoundButton.h"
#include "platform/files/IniFile.h"
#include "platform/shell/UrlOpener.h"
#include "ui/app/AppResources.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/UiMessages.h"

namespace ovui {
namespace {
// Web pages the buttons open; addresses are settings of [web] in ovtrader.ini with these defaults
// (a default without a scheme is a page of the service's own server, ServiceUrl).
struct WebPage {
    int id;
    const char* key;
    const char* fallback;
    const char16_t* title;  // of the program's page window, when no browser shows it
};
constexpr WebPage kPages[] = {
    {CChildView::kGuide, "GuideUrl", "help/guide.html", u"이용안내"},
    {CChildView::kFeatured, "FeaturedUrl", "featured/index.html", u"장중특징주"},
    {CChildView::kRemote, "RemoteUrl", "http://127.0.0.1:8080/remote.html", u"원격제어"},
    {CChildView::kInquiry, "InquiryUrl", "http://127.0.0.1:8080/board.html", u"문의/제안"},
};
}  // namespace

void CChildView::CreateControls()
{
    auto bit = [this](int id, int face, int second = 0) {
        auto* b = new ov::CBitButton(this, handle(), id, &AppResources());
        b->LoadFaceBitmap(face);
        if (second) {
            b->mode = 1;
            b->toggledBitmapId = second;
        }
        b->show();
        controls_[id] = b;
        return b;
    };
    // In the system's order of creation.
    bit(kLiveEnd, res::kLiveEnd);
    bit(kOnAir, res::kOnAir);
    bit(kExit, res::kExit);
    bit(kMax, res::kMax, res::kRestore);
    bit(kMin, res::kMin);
    bit(kScrollLeft, res::kLeft);
    bit(kScrollRight, res::kRight);
    bit(kGuide, res::kGuide);
    bit(kSettings, res::kSettings);
    bit(kCalendar, res::kCalendar);
    bit(kOChart, res::kOChart);
    bit(kFeatured, res::kFeatured);
    bit(kCloseSearch, res::kCloseSearch);
    bit(kPlayer, res::kPlayer);
    bit(kRemote, res::kRemote);
    bit(kInquiry, res::kInquiry);
    bit(kConsentOff, res::kConsentOff)->hide();
    bit(kConsentOn, res::kConsentOn)->hide();
    const std::pair<int, const char*> rounds[] = {{kFavorite, "관"}, {kAlarm, "알"}, {kClosePrice, "종"}};
    for (auto [id, text] : rounds) {
        auto* r = new ov::CRoundButton(QString::fromUtf8(text), this, handle(), id);
        r->backColor = QColor(212, 190, 144);
        r->checkedBackColor = QColor(139, 106, 77);
        r->textColor = QColor(50, 50, 50);
        r->checkedTextColor = QColor(255, 255, 255);
        r->borderColor = QColor(139, 133, 123);
        r->checkedBorderColor = QColor(70, 51, 35);
        r->font = app_.fontGulim9Bold;
        r->show();
        controls_[id] = r;
    }
    auto* menu = bit(kMenuButton, res::kMenu);
    menu->move(639, 32);
}

void CChildView::PlaceControls()
{
    const int W = width(), H = height();
    auto c = [this](int id) { return Control(id); };
    const bool live = app_.liveRunning == 1;
    int left;  // the left edge of the last placed caption button
    if (!live) {
        c(kLiveEnd)->hide();
        c(kOnAir)->hide();
        for (int id : {kExit, kMax, kMin, kSettings})
            c(id)->show();
        c(kExit)->move(W - c(kExit)->width(), 0);
        c(kMax)->move(c(kExit)->x() - c(kMax)->width(), 0);
        c(kMin)->move(c(kMax)->x() - c(kMin)->width(), 0);
        c(kSettings)->move(c(kMin)->x() - 10 - c(kSettings)->width(), 2);
        c(kGuide)->move(c(kSettings)->x() - 10 - c(kGuide)->width(), 2);
    } else {
        for (int id : {kExit, kMax, kMin, kSettings})
            c(id)->hide();
        c(kLiveEnd)->show();
        c(kOnAir)->show();
        c(kLiveEnd)->move(W - c(kLiveEnd)->width(), 0);
        c(kOnAir)->move(c(kLiveEnd)->x() - 2 - c(kOnAir)->width(), 1);
        c(kGuide)->move(c(kOnAir)->x() - 2 - c(kGuide)->width(), 2);
    }
    left = c(kGuide)->x();
    for (int id : {kCalendar, kCloseSearch, kOChart, kFeatured, kPlayer}) {
        c(id)->move(left - 10 - c(id)->width(), 2);
        left = c(id)->x();
    }
    c(kScrollLeft)->move(W - 38, 33);
    c(kScrollRight)->move(W - 38 + c(kScrollLeft)->width() + 2, 33);
    const int roundX[] = {556, 580, 604};
    for (int i = 0; i < 3; ++i)
        c(kFavorite + i)->setGeometry(roundX[i], 32, 21, 19);
    c(kRemote)->move(W - 110, H - 23);
    c(kInquiry)->move(W - c(kInquiry)->width() - 115, H - 23);
    for (int id : {kConsentOff, kConsentOn})
        c(id)->move(W - c(id)->width() - c(kInquiry)->width() - 120, H - 23);
    // The consent box shows only while the service offers the broadcast.
    if (app_.liveDisabled != u"N") {
        c(kConsentOff)->hide();
        c(kConsentOn)->hide();
    } else {
        const bool agreed = app_.liveAgree == u"Y" && app_.liveDisagree == u"N";
        c(kConsentOn)->setVisible(agreed);
        c(kConsentOff)->setVisible(!agreed);
    }
    for (auto& [id, w] : controls_)
        w->raise();
}

bool CChildView::OnWindowCommand(int id)
{
    QWidget* frame = window();
    const bool live = app_.liveRunning == 1;
    switch (id) {
    case kExit:
        if (app_.MainFrame())
            ovp::SendMessage(app_.MainFrame()->handle(), ovp::WM_CLOSE);
        return true;
    case kMax:
        if (auto* max = dynamic_cast<ov::CBitButton*>(Control(kMax)); max && max->toggleState)
            frame->showMaximized();
        else
            frame->showNormal();
        return true;
    case kMin:
        if (!live)
            frame->showMinimized();
        return true;
    default:
        break;
    }
    for (const auto& page : kPages)
        if (page.id == id) {
            QString url = QString::fromStdString(
                ovp::IniFile::GetString(app_.ProgramFolder() / "ovtrader.ini", "web", page.key, ""));
            if (url.isEmpty()) {
                url = QString::fromLatin1(page.fallback);
                if (!url.startsWith(QLatin1String("http")))
                    url = popups_.ServiceAddress() + url;
            }
            // Only http(s) addresses leave the program, as one argument to the desktop's opener. A
            // desktop without a browser still shows the page: in the program's own page window.
            if (!ovp::CurrentUrlOpener().openUrl(url) && ovp::UrlOpener::isOpenable(url))
                popups_.OpenPageWindow(page.title, url);
            return true;
        }
    return false;
}

}  // namespace ovui
