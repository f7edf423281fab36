/*
 * Routes the messages a picker sends: a chosen stock goes to the callback given at construction, a
 * search request ends here, and everything else falls through to the base window procedure.
 */
#include "common/ui/picker/CPickerOwner.h"

namespace ov::picker {

CPickerOwner::CPickerOwner(QWidget* parent, const char* name, std::function<void(const StockPtr&)> onPick)
    : ovp::WidgetWindow({}, name, parent), onPick_(std::move(onPick))
{
    hide();
}

ovp::LRESULT CPickerOwner::WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l)
{
    return ovp::MessageRouter(msg, w, l)
        .On<UmPickerSelect>([this](ovp::WPARAM, std::unique_ptr<PickedStock> picked) {
            // The callback never sees a null stock.
            if (picked && picked->stock)
                onPick_(picked->stock);
        })
        .On<UmOpenStockSearch>([](ovp::WPARAM, ovp::LPARAM) {})
        .Or([&] { return WidgetWindow::WindowProc(msg, w, l); });
}

}  // namespace ov::picker
