#pragma once
// What the user-interface benchmarks put in the place of the program around the piece they
// measure: an engine link host that shows and logs nothing, and a grid hub that knows no stock.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "common/ui/grid/GridRecords.h"
#include "ui/core/link/CEngineLink.h"

namespace ovbench {

class NullLinkHost : public ovui::CEngineLink::Host {
public:
    void Log(int, const std::u16string&) override {}
    void ShowMissingProgram() override {}
    void ShowEngineNotStarted() override {}
    void EngineAttached() override {}
    void EngineLost() override {}
    void OrderNotSent(const ov::Packet&) override {}
    void Pause(std::chrono::milliseconds) override {}
};

class NoStocksHub final : public ov::grid::GridHub {
public:
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view) const override { return nullptr; }
    bool IsFavorite(std::u16string_view) const override { return false; }
    bool IsClosePriceStock(std::u16string_view) const override { return false; }
    void SetContextStock(std::u16string_view, int) override {}
};

}  // namespace ovbench
