#pragma once
// What the training frame asks of the program: the relay socket for its requests, the main view
// to tell when it closes, the stock lists its pickers show, and for the training window the
// settings its strategy starts from and saves to, the training-data server, the decoder and the
// trace. The program implements it over its main frame and data hub; tests pass their own. GUI
// thread, except DecodeData and Trace, which the training's workers call too.
#include <string>
#include <string_view>

#include <QString>

#include "common/packet/Packet.h"
#include "common/ui/picker/StockPickerModel.h"
#include "platform/window/Hwnd.h"

namespace ovui::training {

class TrainingHost {
public:
    virtual ~TrainingHost() = default;
    // Sends on the relay socket; nothing when there is none.
    virtual void SendToRelay(const ov::Packet& packet) = 0;
    // The main view (UM_TRAINING_CLOSED goes there), none when it is gone.
    virtual ovp::Hwnd MainView() const = 0;
    virtual ov::picker::StockList SortedStocks() const = 0;
    virtual ov::picker::StockList RecentStocks() const = 0;

    // A copy of the program's settings (the strategy's TR_ keys among them).
    virtual ov::Packet Settings() const { return ov::Packet(ov::kind::kPlain); }
    // The TR_ keys of `values` go into the program's settings, which are saved; the engine is told
    // to read them again only when the file was written. False when it was not.
    virtual bool SaveTrainingSettings(const ov::Packet& values)
    {
        (void)values;
        return false;
    }
    // The training-data server, "http://host:port"; empty when there is none.
    virtual QString TrainingServer() const { return {}; }
    // The decoder's text of encoded server data (any thread).
    virtual std::u16string DecodeData(std::u16string_view encoded) const { return std::u16string(encoded); }
    // A line of the program's trace (any thread).
    virtual void Trace(const std::string& line) const { (void)line; }
};

}  // namespace ovui::training
