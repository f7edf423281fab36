#pragma once
// What the training frame asks of the program: the relay socket for its requests, the main view
// to tell when it closes, and the stock lists its pickers show. The program implements it over
// its main frame and data hub; tests pass their own. GUI thread.
#include "common/packet/Packet.h"
#include "common/ui/picker/StockPickerModel.h"
#include "platform/window/Hwnd.h"

namespace ovui::training {

class TrainingLink {
public:
    virtual ~TrainingLink() = default;
    // Sends on the relay socket; nothing when there is none.
    virtual void SendToRelay(const ov::Packet& packet) = 0;
    // The main view (UM_TRAINING_CLOSED goes there), none when it is gone.
    virtual ovp::Hwnd MainView() const = 0;
    virtual ov::picker::StockList SortedStocks() const = 0;
    virtual ov::picker::StockList RecentStocks() const = 0;
};

}  // namespace ovui::training
