#pragma once
// What the data hub tells the windows, and what it needs of the application. Called on the hub's
// dispatch thread with no hub lock held; an implementation posts to the GUI thread. Apart from the
// hub so that the program's answering side (AppBridge) does not pull in the hub's whole state.
#include <chrono>
#include <memory>
#include <string>

#include "common/packet/Packet.h"

namespace ovui {

class HubWindows {
public:
    virtual ~HubWindows() = default;
    virtual void LoginRefused() = 0;                                    // UM_PACKET(1, 0) to the main window
    virtual void LoginDone(int firstLogin) = 0;                         // UM_PACKET(1, first) to view, list pane
    virtual void QuoteChanged(const std::u16string& code) = 0;          // a category record's quote
    virtual void AlarmReached(std::unique_ptr<ov::Packet> notice) = 0;  // UM_NOTIFY
    virtual void FavoritesChanged(bool categoryShown) = 0;
    virtual void AlarmsChanged(bool categoryShown) = 0;
    virtual void CategoryComplete(int end) = 0;               // UM_PACKET(3014, END)
    virtual void FavoritesReloaded() = 0;                     // UM_PACKET(3023, 3009)
    virtual void PxrChanged(const std::u16string& code) = 0;  // UM_PACKET(3024, 0) to its tile
    virtual void Log(int level, const std::u16string& text) = 0;
    virtual std::u16string DecodeData(const std::u16string& text) = 0;
    // The pauses before a list-change notice (100 ms); tests make them instant.
    virtual void Pause(std::chrono::milliseconds d) = 0;
};

}  // namespace ovui
