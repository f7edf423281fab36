// The member's own stock lists changed from the main view: the band's "관", "알" and "종" act on
// the order book's stock, the stock lists' context menus on the stock right-clicked. Every change
// goes to the relay server at once and into the hub's copy of the list (under the hub's lock; the
// server's next list replaces it). The band's menu button opens the category menu's choices.
#include <QCursor>

#include "common/numbers/NumberText.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/grid/GridActions.h"
#include "platform/text/Codepage.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/UiMessages.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/hub/GroupCodes.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/panes/COVWnd.h"
#include "ui/trading/CPopPrc.h"

namespace ovui {

// Built on the first call and shared from then on, so the returned reference stays valid. The ids
// are what the kMenuButton case posts on: 32779 to 32786 go to the category menu's pane, the last
// two to the view itself. The entry with id 0 parts the two groups and can never be posted,
// because only a choice above 0 is.
const std::vector<ov::grid::MenuItem>& CChildView::CategoryMenuItems()
{
    // The categories, then the training and practice windows (the view's own commands).
    static const std::vector<ov::grid::MenuItem> items = {
        {32779, u"관심종목"},
        {32780, u"알람종목"},
        {32781, u"급등주"},
        {32782, u"박스권"},
        {32783, u"재료종목"},
        {32784, u"신규상장"},
        {32785, u"종가종목"},
        {32786, u"현재역상"},
        {0, {}},
        {kMenuTraining, u"트레이닝"},
        {kMenuPractice, u"QLM 모의매매"},
    };
    return items;
}

// True means the id belongs here, even when nothing was changed (an empty code, a cancelled
// picker); false leaves any other id unhandled. The band's cases work on BookCode(), the ID_ cases
// on the hub's ContextCode().
bool CChildView::OnListEditCommand(int id)
{
    namespace g = ov::grid;
    CDataHub& hub = app_.Hub();
    switch (id) {
    case kFavorite: {
        const std::u16string code = BookCode();
        // A successful add sets the check inside SendGroupChange. When it fails, with no group
        // selected or the code already listed, the check is put back to what the hub says, so that
        // the press alone does not decide it.
        if (!AddToWatchList(code))
            SetBandCheck(kFavorite, hub.IsFavorite(code));
        return true;
    }
    case kAlarm:
        OnAlarmToggle();
        return true;
    case kClosePrice: {
        // The button never removes: a listed stock keeps it checked.
        const std::u16string code = BookCode();
        if (hub.IsClosePriceStock(code))
            SetBandCheck(kClosePrice, true);
        else
            AddToClosePriceList(code);
        return true;
    }
    case kMenuButton: {
        // A menuRunner, when set, chooses in place of the popup menu.
        const int chosen = menuRunner ? menuRunner(CategoryMenuItems(), QCursor::pos())
                                      : ov::grid::RunPopupMenu(0, CategoryMenuItems(), QCursor::pos());
        const bool opener = chosen == kMenuTraining || chosen == kMenuPractice;
        // Posted, not sent: the chosen command runs after this one has returned. A result of 0 or
        // less posts nothing.
        if (chosen > 0)
            ovp::PostMessage(opener ? handle() : PaneHandle(Pane::CategoryMenu), ov::WM_COMMAND, ovp::WPARAM(chosen),
                             0);
        return true;
    }
    case g::ID_ADD_FAVORITE:
        AddToWatchList(hub.ContextCode());
        return true;
    case g::ID_REMOVE_FAVORITE:
        OnRemoveWatch();
        return true;
    case g::ID_REMOVE_ALARM:
        OnRemoveAlarm();
        return true;
    case g::ID_ADD_CLOSE_PRICE:
        AddToClosePriceList(hub.ContextCode());
        return true;
    case g::ID_REMOVE_CLOSE_PRICE:
        OnRemoveClosePrice();
        return true;
    default:
        return false;
    }
}

bool CChildView::SendToRelay(const ov::Packet& packet)
{
    // A relaySink_, when set, takes the packet in place of the main frame, and its answer is the
    // result. Without a sink or a main frame the result is false.
    if (relaySink_)
        return relaySink_(packet);
    CMainFrame* frame = app_.MainFrame();
    return frame && frame->SendToRelay(packet);
}

std::u16string CChildView::BookCode() const
{
    // Without an order book pane the view's current stock stands in.
    const OrderBookSlot* book = OrderBook();
    return book ? book->State()->code : CurrentCode();
}

void CChildView::SetBandCheck(int id, bool on)
{
    // A control that is missing or is no CRoundButton fails the cast, and the call does nothing.
    if (auto* b = dynamic_cast<ov::CRoundButton*>(Control(id)))
        b->SetCheck(on);
}

void CChildView::LogListChange(const char* format, const std::u16string& code, const std::u16string& group)
{
    // The log line shows the stock's name, which comes from its master record; a stock the hub
    // cannot find is not logged. Formats with a single %s leave the group argument unread.
    const auto master = app_.Hub().FindStock(code);
    if (!master)
        return;
    const std::string name = ovp::Utf16ToUtf8(master->GetTag("HNAME"));
    app_.LogF(3, format, name.c_str(), ovp::Utf16ToUtf8(group).c_str());
}

// Adds the code to the group selected in the stock list pane, or takes it out. False means that
// nothing was sent: the code is empty, no group is selected or ChangeGroupCodes gave no group
// back.
bool CChildView::SendGroupChange(const std::u16string& code, bool add)
{
    auto* list = dynamic_cast<COVWnd*>(PaneWidget(Pane::StockList));
    const auto selected = list ? list->GetSelectedGroup() : std::nullopt;
    if (code.empty() || !selected)
        return false;
    // The lambda edits the code list in place and reports whether it changed. A duplicate add
    // reports false; a removal reports true without looking whether the code was there.
    const auto group = app_.Hub().ChangeGroupCodes(*selected, [&](std::u16string& codes) {
        if (!add) {
            codes = GroupWithoutCode(codes, code);
            return true;
        }
        if (GroupHasCode(codes, code))
            return false;
        // Each added code brings its own trailing comma: adding 222222 to "111111," gives
        // "111111,222222,".
        codes += code + u",";
        return true;
    });
    if (!group)
        return false;
    // The packet carries the group's whole code list as it stands after the change, not just the
    // one code.
    ov::Packet p(ov::kind::kWatchGroup);
    p.AddTag("SHCODES", group->GetTag("SHCODES"));
    p.CopyTag("SEQ", &*group);
    p.CopyTag("GRP", &*group);
    SendToRelay(p);
    LogListChange(add ? "%s 를 관심종목(%s)에 추가 했습니다." : "%s 를 관심종목(%s)에서 제거 했습니다.", code,
                  group->GetTag("GRP"));
    // A context menu may act on a stock other than the book's; the band's button then stays as it
    // is.
    if (code == BookCode())
        SetBandCheck(kFavorite, add);
    return true;
}

bool CChildView::AddToWatchList(const std::u16string& code)
{
    return SendGroupChange(code, true);
}

void CChildView::OnRemoveWatch()
{
    SendGroupChange(app_.Hub().ContextCode(), false);
}

void CChildView::OnAlarmToggle()
{
    CDataHub& hub = app_.Hub();
    const OrderBookSlot* book = OrderBook();
    if (!book)
        return;
    const auto state = book->State();
    // The check shows whether the stock has an alarm price, whatever the press did to the button.
    SetBandCheck(kAlarm, hub.HasAlarmPrice(state->code));
    const auto master = hub.FindStock(state->code);
    if (!master)
        return;
    ov::Packet p(ov::kind::kPlain);
    p.AddTag("TIT", u"알람가선택");
    for (const char* key : {"MARKET", "ETFGUBUN", "UPLMTPRICE", "DNLMTPRICE", "KPRC"})
        p.CopyTag(key, master.get());
    p.AddTagInt64("현재가", state->price);
    p.AddTagInt64("WW", 210);
    p.AddTagInt64("HH", 310);
    if (QWidget* button = Control(kAlarm)) {
        // The button's top right corner in screen coordinates: a button 40 wide at (100, 50) gives
        // XX 140 and YY 50.
        const QPoint at = button->mapToGlobal(QPoint(button->width(), 0));
        p.AddTagInt64("XX", at.x());
        p.AddTagInt64("YY", at.y());
    }
    CPopPrc picker;
    // The picker writes its answer into the same packet, where VV is read below. Any result but 1
    // ends here, and a missing VV reads as 0 and sends nothing.
    if (picker.DoModalPacket(p, this, false) != 1)
        return;
    const int price = static_cast<int>(p.GetTagInt64("VV", 0));
    if (price > 0)
        SendAlarmPrice(state->code, price);
}

void CChildView::OnRemoveAlarm()
{
    CDataHub& hub = app_.Hub();
    const std::u16string code = hub.ContextCode();
    if (code.empty())
        return;
    ov::Packet p(ov::kind::kAlarmPrice);
    p.AddTag("SHCODE", code);
    p.AddTag("DT", hub.ServerTimeText());
    // SHCODE still holds the real code while the request is filled in; it is overwritten only
    // afterwards.
    hub.FillAlarmRequest(p);
    // The stored record's SEQ names what to delete; SHCODE "DEL" says so.
    p.SetTag("SHCODE", u"DEL");
    SendToRelay(p);
    // Both the list pane and the view are told, and the view's OnListChanged also redraws the
    // order book.
    if (hub.RemoveAlarm(code)) {
        ovp::Send<msg::ListChanged>(PaneHandle(Pane::StockList), 0, 0);
        ovp::Send<msg::ListChanged>(handle(), ov::category::kAlarms, 0);
    }
    LogListChange("%s 를 알람종목에서 제거 했습니다.", code, {});
}

bool CChildView::AddToClosePriceList(const std::u16string& code)
{
    CDataHub& hub = app_.Hub();
    if (code.empty())
        return false;
    const auto entry = hub.AppendClosePrice(code);
    if (!entry)
        return false;
    SendToRelay(*entry);
    LogListChange("%s 를 종가종목에 추가 했습니다.", code, {});
    // When the close-price list is on show it is refreshed at once. Otherwise the view is asked to
    // switch to it, by a posted message that OnViewPacket turns into SelectCategory after this
    // method has finished.
    if (hub.Category() == ov::category::kClosePrices)
        ovp::Send<msg::ListChanged>(PaneHandle(Pane::StockList), 0, 0);
    else
        ovp::Post<msg::ViewPacket>(handle(), msg::kViewShowCategory, ov::category::kClosePrices);
    if (code == BookCode())
        SetBandCheck(kClosePrice, true);
    return true;
}

void CChildView::OnRemoveClosePrice()
{
    CDataHub& hub = app_.Hub();
    const std::u16string code = hub.ContextCode();
    if (code.empty())
        return;
    ov::Packet p(ov::kind::kClosePriceList);
    // Unlike the alarm removal, SHCODE keeps the stock's code here and FLAG carries the DEL.
    p.AddTag("SHCODE", code);
    p.AddTagInt64("SRT", 0);
    p.AddTag("FLAG", u"DEL");
    SendToRelay(p);
    hub.RemoveClosePriceStock(code);
    if (!hub.FindStock(code))
        return;
    ovp::Send<msg::ListChanged>(PaneHandle(Pane::StockList), 0, 0);
    if (code == BookCode())
        SetBandCheck(kClosePrice, false);
    LogListChange("%s 를 종가종목에서 제거 했습니다.", code, {});
}

}  // namespace ovui
