// The main view's popups: the settings popup, the material calendar and the closing-price search
// (HtmlDialogs.cpp), the notices and pages the worker hands over, and what a page asks the view.
#include "common/ui/html/COVDlg.h"
#include "platform/text/Codepage.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView.h"
#include "ui/app/COV2App.h"
#include "ui/app/UiMessages.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/popups/CPopGongji.h"

namespace ovui {

bool CChildView::OnPopupCommand(int id)
{
    switch (id) {
    case kSettings: {
        if (app_.liveRunning == 1)
            return true;
        // The engine writes its settings first, so the file read here is the one it keeps.
        ov::Packet save(ov::kind::kSettings);
        save.AddTag("CMD", u"SAVE");
        app_.Link().SendPacket(save);
        app_.LoadConfig();
        ov::Packet& settings = app_.Settings();
        settings.SetTagInt64("WW", 560);
        settings.SetTagInt64("HH", 450);
        settings.SetTag("TIT", u"환경설정");
        app_.Trace("settings requested");
        // The popup changes the settings packet itself, saves it and tells the engine.
        app_.Seams().Run(PopupKind::Settings, settings, this);
        return true;
    }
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

void CChildView::ShowNotice(const ov::Packet& notice)
{
    ov::Packet shown(notice.GetText());
    CPopGongji popup;
    app_.Trace("notice shown: " + ovp::Utf16ToUtf8(shown.GetTag("MSG")));
    popup.RunNotice(shown, this);
}

void CChildView::RoutePopupMessages(ovp::MessageRouter& r)
{
    r.On<msg::ViewWebPage>([this](ovp::WPARAM, std::unique_ptr<ov::Packet> page) { ShowBox(std::move(page)); })
        .On<msg::ViewNotice>([this](ovp::WPARAM, std::unique_ptr<ov::Packet> notice) { ShowBox(std::move(notice)); })
        .On<ov::UmDialogPacket>(
            [this](ovp::WPARAM, std::unique_ptr<ov::Packet> command) { OnPageCommand(std::move(command)); });
}

}  // namespace ovui
