#pragma once
// What the data hub and the engine link ask of the program, answered by posting to the main frame
// and the main view (never by touching a widget): both call in from their own threads with none
// of their locks held. The window handles are set once the frame exists and cleared before it
// goes; until then the notices are dropped.
#include <mutex>

#include "platform/window/Hwnd.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"

namespace ovui {

class COV2App;

class AppBridge final : public CDataHub::Windows, public CEngineLink::Host {
public:
    explicit AppBridge(COV2App& app) : app_(app) {}

    void SetWindows(ovp::Hwnd frame, ovp::Hwnd view);
    ovp::Hwnd Frame() const;
    ovp::Hwnd View() const;

    // --- CDataHub::Windows ---
    void LoginRefused() override;
    void LoginDone(int firstLogin) override;
    void QuoteChanged(const std::u16string&) override {}
    void AlarmReached(std::unique_ptr<ov::Packet> notice) override;
    void FavoritesChanged(bool) override;
    void AlarmsChanged(bool) override;
    void CategoryComplete(int) override {}
    void FavoritesReloaded() override {}
    void PxrChanged(const std::u16string&) override {}
    std::u16string DecodeData(const std::u16string& text) override;
    void Pause(std::chrono::milliseconds d) override;

    // --- both ---
    void Log(int level, const std::u16string& text) override;

    // --- CEngineLink::Host ---
    void ShowMissingProgram() override;
    void ShowEngineNotStarted() override;
    void EngineAttached() override;
    void EngineLost() override;
    void OrderNotSent(const ov::Packet& packet) override;

private:
    COV2App& app_;
    mutable std::mutex lock_;
    ovp::Hwnd frame_{};
    ovp::Hwnd view_{};
};

}  // namespace ovui
