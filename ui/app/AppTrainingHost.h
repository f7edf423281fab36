#pragma once
// The program's side of the training frame: its requests go out on the main frame's relay
// session, it tells the main view when it closes, and its pickers list the data hub's stocks
// (sorted by name, and the recent ones); the training window's strategy lives in the program's
// settings (TR_ keys), saved and then reloaded by the engine. It holds the view's handle only, so a frame that outlives
// the view finds no view to tell. GUI thread.
#include "platform/window/Hwnd.h"
#include "ui/training/TrainingHost.h"

namespace ovui {

class COV2App;

class AppTrainingHost final : public training::TrainingHost {
public:
    AppTrainingHost(COV2App& app, ovp::Hwnd view) : app_(app), view_(view) {}
    void SendToRelay(const ov::Packet& packet) override;
    ovp::Hwnd MainView() const override { return view_; }
    ov::picker::StockList SortedStocks() const override;
    ov::picker::StockList RecentStocks() const override;
    ov::Packet Settings() const override;
    bool SaveTrainingSettings(const ov::Packet& values) override;
    // The setting TrainingUrl in [web] of ovtrader.ini, else the service's ServiceUrl.
    QString TrainingServer() const override;
    std::u16string DecodeData(std::u16string_view encoded) const override;
    void Trace(const std::string& line) const override;

private:
    COV2App& app_;
    const ovp::Hwnd view_;
};

}  // namespace ovui
