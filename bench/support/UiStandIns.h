#pragma once
// What the user-interface benchmarks put in the place of the program around the piece they
// measure: an engine link host that shows and logs nothing.
#include <chrono>
#include <string>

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

}  // namespace ovbench
