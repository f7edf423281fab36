#pragma once
// The news windows as the program builds them: the balance pane's news panel (its factory) and
// the floating news windows its pop-out button opens, each in the main view's pop-out list and
// destroyed by the view's keeper once closed (or with the view). The news web server's address is
// the setting NewsUrl in [web] of ovtrader.ini, else the service's ServiceUrl there. GUI thread.
#include <memory>

#include "platform/window/WidgetWindow.h"

class QWidget;

namespace ovui {

class COV2App;
class CPopNewsWnd;

void InstallNewsWindows(COV2App& app);
// A new floating news window in the main view's pop-out list, shown; null without a main view.
CPopNewsWnd* OpenFloatingNews(COV2App& app);

}  // namespace ovui
