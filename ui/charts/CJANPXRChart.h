#pragma once
// A member window of the balance pane that draws nothing: the pane keeps a place for it.
#include "platform/window/WidgetWindow.h"

namespace ovui::charts {

class CJANPXRChart : public ovp::WidgetWindow {
public:
    explicit CJANPXRChart(QWidget* parent = nullptr) : ovp::WidgetWindow({}, "CJANPXRChart", parent) {}
    ~CJANPXRChart() override = default;
};

}  // namespace ovui::charts
