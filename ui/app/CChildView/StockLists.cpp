/*
 * Turns the band's buttons and the lists' context-menu commands into edits of the favourites, the
 * alarm list and the close-price list. OnCommand picks the stock: the order book's for the band,
 * the hub's context stock for the menus. A favourites change or a close-price addition edits the
 * hub first and sends what the hub gives back, so a refused edit sends nothing; the removals of
 * alarms and close prices are sent before the hub's copy changes. SendToRelay's result is not
 * read, so the hub's copy, the buttons and the log run ahead of the server's answer.
 */
#include "ui/app/CChildView/StockLists.h"

#include <QCursor>
#include <QWidget>

#include <cstdio>

#include "common/link/PacketKinds.h"
#include "common/numbers/NumberText.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/grid/GridActions.h"
#include "platform/text/Codepage.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView/TrainingWindows.h"
#include "ui/app/CChildView/ViewMessages.h"
#include "ui/core/hub/GroupCodes.h"

namespace ovui {
namespace {

// A log line of a list change: the stock's name and the group, UTF-8, into the format.
std::u16string ListLogLine(const char* format, const std::string& name, const std::string& group)
{
    char buffer[1024];
    // A format with a single %s is fine, since snprintf ignores surplus arguments. Text beyond
    // 1023 bytes is cut off, which can fall inside a UTF-8 character.
    std::snprintf(buffer, sizeof buffer, format, name.c_str(), group.c_str());
    return ovp::Utf8ToUtf16(buffer);
}

}  // namespace

// Built once, so the returned reference stays valid. The entry with id 0 shares its value with
// "none chosen", so OnCommand never posts it.
const std::vector<ov::grid::MenuItem>& StockLists::CategoryMenuItems()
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
        {TrainingWindows::kMenuTraining, u"트레이닝"},
        {TrainingWindows::kMenuPractice, u"QLM 모의매매"},
    };
    return items;
}

// True means the command was taken, even if nothing changed: the view's OnCommand chains its
// handlers with || and stops at the first true.
bool StockLists::OnCommand(int id)
{
    namespace g = ov::grid;
    switch (id) {
    case kScrollLeft:
    case kScrollRight:
        host_.ScrollCategories(id == kScrollLeft);
        return true;
    case kFavorite: {
        const std::u16string code = host_.BookCode();
        if (!SendGroupChange(code, true))
            SetBandCheck(kFavorite, hub_.IsFavorite(code));
        return true;
    }
    case kAlarm:
        OnAlarmToggle();
        return true;
    case kClosePrice: {
        // The button never removes: a listed stock keeps it checked.
        const std::u16string code = host_.BookCode();
        if (hub_.IsClosePriceStock(code))
            SetBandCheck(kClosePrice, true);
        else
            AddToClosePriceList(code);
        return true;
    }
    case kMenuButton: {
        const int chosen = menuRunner ? menuRunner(CategoryMenuItems(), QCursor::pos())
                                      : ov::grid::RunPopupMenu(0, CategoryMenuItems(), QCursor::pos());
        // The training and practice ids belong to the view and go to its window; the others, such
        // as 32781, go to the category menu's window. Posting lets this handler return before the
        // command runs.
        const bool opener = chosen == TrainingWindows::kMenuTraining || chosen == TrainingWindows::kMenuPractice;
        if (chosen > 0)
            ovp::PostMessage(opener ? host_.ViewHandle() : host_.CategoryMenu(), ov::WM_COMMAND, ovp::WPARAM(chosen),
                             0);
        return true;
    }
    case g::ID_ADD_FAVORITE:
        SendGroupChange(hub_.ContextCode(), true);
        return true;
    case g::ID_REMOVE_FAVORITE:
        SendGroupChange(hub_.ContextCode(), false);
        return true;
    case g::ID_REMOVE_ALARM:
        OnRemoveAlarm();
        return true;
    case g::ID_ADD_CLOSE_PRICE:
        AddToClosePriceList(hub_.ContextCode());
        return true;
    case g::ID_REMOVE_CLOSE_PRICE:
        OnRemoveClosePrice();
        return true;
    default:
        return false;
    }
}

// The state is read from the hub, not passed in, so the hub's copy must be changed before this is
// called. Other categories have no check button and are ignored.
void StockLists::ShowCheck(ovp::WPARAM list, const std::u16string& code)
{
    const ov::Category category{static_cast<int>(list)};  // the list changed is a category's
    if (category == ov::category::kFavorites)
        SetBandCheck(kFavorite, hub_.IsFavorite(code));
    else if (category == ov::category::kAlarms)
        SetBandCheck(kAlarm, hub_.HasAlarmPrice(code));
    else if (category == ov::category::kClosePrices)
        SetBandCheck(kClosePrice, hub_.IsClosePriceStock(code));
}

void StockLists::SetAlarmPrice(const std::u16string& code, int price)
{
    ov::Packet p(ov::kind::kAlarmPrice);
    p.AddTag(ov::tag::SHCODE, code);
    p.AddTag(ov::tag::DT, hub_.ServerTimeText());
    p.AddTagInt64(ov::tag::VV, price);
    hub_.FillAlarmRequest(p);
    host_.SendToRelay(p);
    // The request has gone out by now; a stock without a master entry only loses the log line,
    // which needs its name. The format's second %s takes the price here instead of a group.
    if (const auto master = hub_.FindStock(code)) {
        const std::string name = ovp::Utf16ToUtf8(master->GetTag(ov::tag::HNAME));
        const std::string text = ovp::Utf16ToUtf8(ov::FormatNumberWithCommas(price, false));
        host_.Log(ListLogLine("%s 알람가 %s 로 설정했습니다.", name, text));
    }
}

void StockLists::SetBandCheck(int id, bool on)
{
    if (auto* b = dynamic_cast<ov::CRoundButton*>(host_.Control(id)))
        b->SetCheck(on);
}

void StockLists::LogChange(const char* format, const std::u16string& code, const std::u16string& group)
{
    const auto master = hub_.FindStock(code);
    if (!master)
        return;
    host_.Log(ListLogLine(format, ovp::Utf16ToUtf8(master->GetTag(ov::tag::HNAME)), ovp::Utf16ToUtf8(group)));
}

// False means nothing was sent: no code, no chosen group, or an edit the hub did not carry out.
// The band's favourite button then shows the hub's state again.
bool StockLists::SendGroupChange(const std::u16string& code, bool add)
{
    const auto selected = host_.SelectedGroup();
    if (code.empty() || !selected)
        return false;
    // Membership is tested on the codes the hub hands in, not on the selected packet. Each code
    // ends with a comma, so adding 000660 to "005930," gives "005930,000660,".
    const auto group = hub_.ChangeGroupCodes(*selected, [&](std::u16string& codes) {
        if (!add) {
            codes = GroupWithoutCode(codes, code);
            return true;
        }
        if (GroupHasCode(codes, code))
            return false;
        codes += code + u",";
        return true;
    });
    if (!group)
        return false;
    // The packet carries the group's whole new code list, not just the changed stock, with SEQ and
    // GRP copied from the changed group.
    ov::Packet p(ov::kind::kWatchGroup);
    p.AddTag(ov::tag::SHCODES, group->GetTag(ov::tag::SHCODES));
    p.CopyTag(ov::tag::SEQ, &*group);
    p.CopyTag(ov::tag::GRP, &*group);
    host_.SendToRelay(p);
    LogChange(add ? "%s 를 관심종목(%s)에 추가 했습니다." : "%s 를 관심종목(%s)에서 제거 했습니다.", code,
              group->GetTag(ov::tag::GRP));
    // A context menu may have changed another stock; the band's button speaks only for the order
    // book's.
    if (code == host_.BookCode())
        SetBandCheck(kFavorite, add);
    return true;
}

void StockLists::OnAlarmToggle()
{
    const auto state = host_.Book();
    if (!state)
        return;
    const std::u16string code = state->code;
    // Puts the button back to the hub's state before the picker opens, so cancelling leaves it
    // right. A chosen price does not check it here; that is left to ShowCheck.
    SetBandCheck(kAlarm, hub_.HasAlarmPrice(code));
    const auto master = hub_.FindStock(code);
    if (!master)
        return;
    // This packet is never sent to the relay: it takes the price limits and current price to the
    // picker and brings the choice back in VV.
    ov::Packet p(ov::kind::kPlain);
    p.AddTag(ov::tag::TIT, u"알람가선택");
    for (const char* key :
         {ov::tag::MARKET, ov::tag::ETFGUBUN, ov::tag::UPLMTPRICE, ov::tag::DNLMTPRICE, ov::tag::KPRC})
        p.CopyTag(key, master.get());
    p.AddTagInt64("현재가", state->price);
    p.AddTagInt64(ov::tag::WW, 210);
    p.AddTagInt64(ov::tag::HH, 310);
    if (QWidget* button = host_.Control(kAlarm)) {
        // The button's top right corner in screen coordinates, so the picker is given a place
        // beside it.
        const QPoint at = button->mapToGlobal(QPoint(button->width(), 0));
        p.AddTagInt64(ov::tag::XX, at.x());
        p.AddTagInt64(ov::tag::YY, at.y());
    }
    if (host_.PickPrice(p) != 1)
        return;
    const int price = static_cast<int>(p.GetTagInt64(ov::tag::VV, 0));
    if (price > 0)
        SetAlarmPrice(code, price);
}

void StockLists::OnRemoveAlarm()
{
    const std::u16string code = hub_.ContextCode();
    if (code.empty())
        return;
    ov::Packet p(ov::kind::kAlarmPrice);
    p.AddTag(ov::tag::SHCODE, code);
    p.AddTag(ov::tag::DT, hub_.ServerTimeText());
    // Must run while SHCODE still holds the stock's code; it is overwritten with "DEL" only
    // afterwards.
    hub_.FillAlarmRequest(p);
    // The stored record's SEQ names what to delete; SHCODE "DEL" says so.
    p.SetTag(ov::tag::SHCODE, u"DEL");
    host_.SendToRelay(p);
    // The list and the view are told only if the hub really removed an alarm. Sent rather than
    // posted, so both have handled it before the log line is written.
    if (hub_.RemoveAlarm(code)) {
        ovp::Send<msg::ListChanged>(host_.StockList(), 0, 0);
        ovp::Send<msg::ListChanged>(host_.ViewHandle(), ov::ToInt(ov::category::kAlarms), 0);
    }
    LogChange("%s 를 알람종목에서 제거 했습니다.", code, {});
}

bool StockLists::AddToClosePriceList(const std::u16string& code)
{
    if (code.empty())
        return false;
    const auto entry = hub_.AppendClosePrice(code);
    if (!entry)
        return false;
    host_.SendToRelay(*entry);
    LogChange("%s 를 종가종목에 추가 했습니다.", code, {});
    // A close-price list already on show just refreshes; otherwise the view is asked, by a posted
    // message, to switch to that category.
    if (hub_.Category() == ov::category::kClosePrices)
        ovp::Send<msg::ListChanged>(host_.StockList(), 0, 0);
    else
        ovp::Post<msg::ViewPacket>(host_.ViewHandle(), msg::kViewShowCategory, ov::ToInt(ov::category::kClosePrices));
    if (code == host_.BookCode())
        SetBandCheck(kClosePrice, true);
    return true;
}

void StockLists::OnRemoveClosePrice()
{
    const std::u16string code = hub_.ContextCode();
    if (code.empty())
        return;
    ov::Packet p(ov::kind::kClosePriceList);
    p.AddTag(ov::tag::SHCODE, code);
    p.AddTagInt64(ov::tag::SRT, 0);
    p.AddTag(ov::tag::FLAG, u"DEL");
    host_.SendToRelay(p);
    hub_.RemoveClosePriceStock(code);
    if (!hub_.FindStock(code))
        return;
    ovp::Send<msg::ListChanged>(host_.StockList(), 0, 0);
    if (code == host_.BookCode())
        SetBandCheck(kClosePrice, false);
    LogChange("%s 를 종가종목에서 제거 했습니다.", code, {});
}

}  // namespace ovui
