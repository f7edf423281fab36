#pragma once
// The launcher's borderless main window (780 x 420, centred on the desktop) holding its view.
// Closing it ends the launcher. GUI thread.
#include "platform/window/WidgetWindow.h"

namespace ov2run {

class COV2RunApp;
class CChildView;

class CMainFrame final : public ovp::WidgetWindow {
public:
    explicit CMainFrame(COV2RunApp& app);
    CChildView& View() { return *view_; }

protected:
    void focusInEvent(QFocusEvent*) override;

private:
    CChildView* view_;
};

}  // namespace ov2run
