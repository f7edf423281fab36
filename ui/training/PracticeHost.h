#pragma once
// What the practice windows ask of the program: the engine link for their kind-1007 requests, the
// engine link's registrations and game money (copies, taken on the GUI thread whenever the view
// rebuilds), the stock master, the main view's current stock, the grid's hub and layout folder,
// the help page and the modal message popup. The program implements it over its link, hub and main view; tests
// pass their own. GUI thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"
#include "platform/window/Hwnd.h"
#include "ui/core/records/CMultiMM.h"

class QWidget;

namespace ov::grid {
class GridHub;
}  // namespace ov::grid

namespace ovui::training {

class PracticeHost {
public:
    virtual ~PracticeHost() = default;
    // Sends over the engine link.
    virtual void SendToEngine(const ov::Packet& packet) = 0;
    // Asks the engine for the registration list (kind 1007 IDX 4), which comes back to the frame.
    virtual void RequestList() = 0;
    // The main view (UM_QLM_CLOSED goes there), none when it is gone.
    virtual ovp::Hwnd MainView() const = 0;
    // The engine link's registrations, copied, in the link's order.
    virtual std::vector<CMultiMM> Registrations() const = 0;
    virtual std::int64_t GameMoney() const = 0;
    // The stock's master packet, null for a code not in the stock master.
    virtual std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const = 0;
    // The stock the main view shows (its order book's), empty for none.
    virtual std::u16string CurrentCode() const = 0;
    virtual ov::grid::GridHub& GridHub() = 0;
    // Where the lists read and write their column layouts (the user's and the program's folder).
    virtual std::filesystem::path UserLayoutFolder() const = 0;
    virtual std::filesystem::path ProgramFolder() const = 0;
    // The practice mode's help page ("도움말"), shown as the program shows the service's pages.
    virtual void OpenHelp() = 0;
    // A modal message popup over `parent`: mode 1 "확인" only, else "확인" and "취소"; 1 confirmed.
    virtual int Message(QWidget* parent, std::u16string_view text, std::u16string_view title, int mode) = 0;
};

}  // namespace ovui::training
