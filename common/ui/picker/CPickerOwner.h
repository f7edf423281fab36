#pragma once
// The owner window of a window's stock pickers: a hidden window that takes the pickers' messages
// and hands each chosen stock to the window. The pickers tell their choice with UM_SELECT_STOCK and
// a payload of their own, so the window's own UM_SELECT_STOCK keeps one payload (the view's). The
// stock search the pickers can ask for has no dialog in these windows: that request is dropped.
#include <functional>

#include "common/ui/picker/CStkWnd.h"

namespace ov::picker {

class CPickerOwner final : public ovp::WidgetWindow {
public:
    CPickerOwner(QWidget* parent, const char* name, std::function<void(const StockPtr&)> onPick);

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override;

private:
    std::function<void(const StockPtr&)> onPick_;
};

}  // namespace ov::picker
