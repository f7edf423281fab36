#pragma once
// A translucent cyan panel with a large centred blue caption, laid over the chart windows.
// Paints nothing while hidden is set. GUI thread only.
#include <QString>

#include "platform/window/WidgetWindow.h"

namespace ov {

class CMyZone : public ovp::WidgetWindow {
public:
    explicit CMyZone(QWidget* parent = nullptr);

    bool hidden = false;
    QString caption;

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace ov
