#pragma once
// The data hub's windows as a program without any has them: nothing is told, and the relay's
// DATA text comes through as it is (the decoder is the identity). Tests and benchmarks that run a
// hub on its own derive from it and answer only what they watch.
#include <chrono>
#include <memory>
#include <string>

#include "ui/core/hub/CDataHub.h"

namespace ovui {

class QuietHubWindows : public CDataHub::Windows {
public:
    void LoginRefused() override {}
    void LoginDone(int) override {}
    void QuoteChanged(const std::u16string&) override {}
    void AlarmReached(std::unique_ptr<ov::Packet>) override {}
    void FavoritesChanged(bool) override {}
    void AlarmsChanged(bool) override {}
    void CategoryComplete(int) override {}
    void FavoritesReloaded() override {}
    void PxrChanged(const std::u16string&) override {}
    void Log(int, const std::u16string&) override {}
    std::u16string DecodeData(const std::u16string& text) override { return text; }
    void Pause(std::chrono::milliseconds) override {}
};

}  // namespace ovui
