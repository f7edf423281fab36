#pragma once
// The holding of the current stock the main view chose: a stock chosen anywhere takes its first
// holding, a balance row its own, an open order its stock's; after the balance list changed the
// chosen one is found again (by its key, else by the current stock). The order book and the order
// entry take the choice. GUI thread.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/packet/Packet.h"
#include "ui/core/records/AccountRecords.h"

namespace ovp {
class MessageRouter;
}
namespace ov::grid {
struct GridMessage;
}

namespace ovui {

class OrderBookSlot;
class OrderEntrySlot;

class HoldingChoice {
public:
    // What the choice may call, implemented outside the view (ui/app/AppViewHosts.h).
    class Host {
    public:
        virtual ~Host() = default;
        // The engine link's balances (a copy) and the key of the one chosen, which it keeps.
        virtual std::map<std::u16string, CJanData> Balances() = 0;
        virtual std::u16string ChosenKey() = 0;
        virtual void SetChosenKey(const std::u16string& key) = 0;
        virtual std::u16string CurrentCode() = 0;
        // The panes (null while a slot holds a window without them).
        virtual OrderBookSlot* Book() = 0;
        virtual OrderEntrySlot* Entry() = 0;
        // The band's recent stocks and the open drop lists follow a choice, a moment later.
        virtual void AfterChoice() = 0;
    };

    explicit HoldingChoice(Host& host) : host_(host) {}

    // A chosen stock (UM_SELECT_STOCK), balance row (UM_SELECT_BALANCE) or open order
    // (UM_SHOW_BALANCE) of a grid.
    void Route(ovp::MessageRouter& r);
    const std::optional<CJanData>& Current() const { return holding_; }
    // The holding again after the balance list changed.
    void Refind();

private:
    // A stock chosen anywhere: the order entry's stock; its snapshot makes it current everywhere.
    void OnSelectStock(std::shared_ptr<const ov::Packet> stock);
    void OnSelectBalance(const ov::grid::GridMessage& chosen);
    void OnShowBalance(const ov::grid::GridMessage& chosen);
    // The first holding of the code becomes the current one (none when it is not held).
    void ChooseHoldingOf(std::u16string_view code);
    void ShowInBook();

    Host& host_;
    std::optional<CJanData> holding_;
};

}  // namespace ovui
