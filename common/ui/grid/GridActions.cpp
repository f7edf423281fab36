#include "common/ui/grid/GridActions.h"

#include "common/packet/PacketTags.h"
#include "platform/window/Window.h"

namespace ov::grid {

namespace {

GridPost Data(ovp::UINT msg, std::shared_ptr<const Packet> master, RowPtr record, int tag,
              Target target = Target::MainView)
{
    GridPost p;
    p.target = target;
    p.msg = msg;
    p.wParam = static_cast<ovp::WPARAM>(static_cast<ovp::LPARAM>(tag));
    p.withData = true;
    p.master = std::move(master);
    p.record = std::move(record);
    p.tag = tag;
    return p;
}

GridPost Plain(ovp::UINT msg, ovp::WPARAM wParam = 0)
{
    GridPost p;
    p.msg = msg;
    p.wParam = wParam;
    return p;
}

// The row's master packet; null when the row has no record, its code is not in the master, or
// (stock lists) the record is not valid.
std::shared_ptr<const Packet> Found(int kind, const RowPtr& record, const GridHub& hub)
{
    if (!record)
        return nullptr;
    if (const auto* s = std::get_if<StockRow>(&*record); s && s->valid == 0)
        return nullptr;
    const std::u16string code = RowCode(*record, kind);
    if (code.empty())
        return nullptr;
    return hub.FindStock(code);
}

}  // namespace

std::vector<GridPost> ClickPosts(int kind, int subType, std::u16string_view label, const RowPtr& record,
                                 const GridHub& hub)
{
    std::vector<GridPost> out;
    const std::shared_ptr<const Packet> m = Found(kind, record, hub);
    if (kind == kKindStock) {
        if (m)
            out.push_back(Data(UM_SELECT_STOCK, m, record, subType));
        return out;
    }
    if (kind == kKindPractice) {
        if (subType != kSubPractice)
            return out;
        if (m)
            out.push_back(Data(UM_SELECT_STOCK, m, record, 0));
        // The registration popup is opened for the row's own record, selected or not.
        if (label == u"@STG" && record)
            out.push_back(Data(UM_EDIT_QLM_STOCK, nullptr, record, 0, Target::Parent));
        return out;
    }
    if (kind != kKindAccount)
        return out;
    switch (subType) {
    case kSubBalance:
        if (m) {
            out.push_back(Data(UM_SELECT_BALANCE, m, record, 0));
            // Only a row just made current may open "its" strategy popup: the main view opens the
            // popup of its current balance record.
            if (label == u"@STG")
                out.push_back(Plain(UM_OPEN_STRATEGY));
        }
        return out;
    case kSubFills:
        if (m)
            out.push_back(Data(UM_SELECT_STOCK, m, record, kSubFills));
        return out;
    case kSubOpenOrders:
    case kSubModifyOrders:
        if (m)
            out.push_back(Data(UM_SHOW_BALANCE, m, record, 0));
        return out;
    case kSubAutoTrade:
    case kSubCloseTrade:
    case kSubTradeLog: {
        if (!m)
            return out;
        // A copy with the row's price: the hub's master packet stays as the hub keeps it.
        auto copy = std::make_shared<Packet>(*m);
        const auto* row = std::get_if<AccountRow>(&*record);
        copy->SetTagInt64(ov::tag::CPRC, row ? row->Int(10) : 0);
        std::shared_ptr<const Packet> priced = std::move(copy);
        out.push_back(Data(UM_SELECT_STOCK, priced, record, 0));
        if (subType == kSubAutoTrade) {
            if (label == u"@STG")
                out.push_back(Data(UM_OPEN_AUTOTRADE, priced, record, 0));
            else if (label == u"@DEL")
                out.push_back(Plain(WM_COMMAND, ID_AUTO_DELETE));
        } else if (subType == kSubCloseTrade) {
            if (label == u"@STG")
                out.push_back(Plain(UM_OPEN_CLOSE_TRADE));
            else if (label == u"@DEL")
                out.push_back(Plain(WM_COMMAND, ID_CLOSE_DELETE));
        }
        return out;
    }
    default:
        return out;
    }
}

const std::vector<Popup>& Menu368()
{
    static const std::vector<Popup> menu = {
        {u"ID_MYS",
         {{ID_AUTO_TRADE, u"자동매매"},
          {ID_CLOSE_TRADE, u"종가매매"},
          {0, u""},
          {ID_REMOVE_FAVORITE, u"관심종목 삭제"}}},
        {u"ID_ALMS",
         {{ID_AUTO_TRADE, u"자동매매"}, {ID_CLOSE_TRADE, u"종가매매"}, {0, u""}, {ID_REMOVE_ALARM, u"알람종목 삭제"}}},
        {u"ID_OV",
         {{ID_AUTO_TRADE, u"자동매매"},
          {ID_CLOSE_TRADE, u"종가매매"},
          {0, u""},
          {ID_ADD_FAVORITE, u"관심종목"},
          {ID_ADD_CLOSE_PRICE, u"종가등록"}}},
        {u"ID_JONGA", {{ID_CLOSE_TRADE, u"종가매매"}, {0, u""}, {ID_REMOVE_CLOSE_PRICE, u"종가종목 삭제"}}},
        {u"ID_JAN", {{ID_STRATEGY_REGISTER, u"전략등록"}, {ID_STRATEGY_DELETE, u"전략삭제"}}},
        {u"POP_AUTO_TAB", {{ID_AUTO_REGISTER, u"자동매매등록"}, {ID_AUTO_DELETE, u"자동매매삭제"}}},
        {u"POP_JONGA_TAB", {{ID_CLOSE_REGISTER, u"종가매매등록"}, {ID_CLOSE_DELETE, u"종가매매삭제"}}},
    };
    return menu;
}

namespace {

void Disable(std::vector<MenuItem>& items, int id)
{
    for (MenuItem& i : items)
        if (i.id == id)
            i.disabled = true;
}

}  // namespace

RightClick RightClickMenu(int kind, int subType, const RowPtr& record, GridHub& hub)
{
    RightClick rc;
    if (!record)
        return rc;
    if (kind == kKindAccount) {
        int popup = -1;
        if (subType == kSubBalance)
            popup = 4;
        else if (subType == kSubAutoTrade)
            popup = 5;
        else if (subType == kSubCloseTrade)
            popup = 6;
        if (popup < 0)
            return rc;
        // The commands act on the main view's current record: make this row current first. A row
        // that cannot be made current (its stock is not in the master) gets no menu, so no command
        // can reach the record selected before.
        rc.selectPosts = ClickPosts(kind, subType, u"", record, hub);
        if (rc.selectPosts.empty())
            return rc;
        rc.popup = popup;
        rc.items = Menu368()[popup].items;
        if (subType == kSubBalance) {
            const auto* row = std::get_if<AccountRow>(&*record);
            if (!row || row->Int(16) == 0)
                Disable(rc.items, ID_STRATEGY_DELETE);
        }
        return rc;
    }
    if (kind == kKindStock) {
        const auto* row = std::get_if<StockRow>(&*record);
        if (!row || row->shcode.empty())
            return rc;
        rc.contextSet = true;
        rc.contextCode = row->shcode;
        rc.contextPrice = row->quote ? row->quote->price : 0;
        hub.SetContextStock(rc.contextCode, rc.contextPrice);
        // A stock list's sub-type is its category.
        switch (Category{subType}) {
        case category::kAlarms:
            rc.popup = 1;
            break;
        case category::kFavorites:
            rc.popup = 0;
            break;
        case category::kClosePrices:
            rc.popup = 3;
            break;
        default:
            rc.popup = 2;
            break;
        }
        rc.items = Menu368()[rc.popup].items;
        if (rc.popup == 2) {
            if (hub.IsFavorite(row->shcode))
                Disable(rc.items, ID_ADD_FAVORITE);
            if (hub.IsClosePriceStock(row->shcode))
                Disable(rc.items, ID_ADD_CLOSE_PRICE);
        }
    }
    return rc;
}

bool Deliver(const std::vector<GridPost>& posts, ovp::Hwnd mainView, ovp::Hwnd parent)
{
    bool all = true;
    for (const GridPost& p : posts) {
        const ovp::Hwnd to = p.target == Target::MainView ? mainView : parent;
        bool ok;
        if (p.withData) {
            // Pointers never leave the process: a window of another one gets nothing.
            auto data = std::make_unique<GridMessage>(GridMessage{p.master, p.record, p.tag});
            ok = to.pid() == ovp::detail::CurrentProcessId() &&
                 ovp::PostMessageOwned(to, p.msg, p.wParam, std::move(data));
        } else
            ok = ovp::PostMessage(to, p.msg, p.wParam, 0);
        all = all && ok;
    }
    return all;
}

}  // namespace ov::grid
