#pragma once
// What the training frame needs of the window it hosts as its body (the training window): the
// frame hands it the day-list replies, asks whether a run is busy before sending a top-bar
// request, logs into it, and passes the top bar's average switches and drawing tools on. The
// frame owns the body's widget. GUI thread only.
#include <functional>
#include <string_view>

#include <QColor>
#include <QString>

#include "common/packet/Packet.h"

class QWidget;

namespace ov {
class CChartSeries;
}  // namespace ov

namespace ovui::training {

class TrainingBody {
public:
    virtual ~TrainingBody() = default;
    // The body's widget, a child of the frame.
    virtual QWidget* Widget() = 0;
    // A 6501 reply's text; the frame keeps nothing of it after the call.
    virtual void OnDayListReply(std::u16string_view replyText) = 0;
    // True while a day is replayed or a load runs.
    virtual bool IsBusy() const = 0;
    // A log row: ymd YYYYMMDD and hms HHMMSS (0 or less shows "-").
    virtual void AddLog(int ymd, int hms, const QString& text, const QColor& color) = 0;
    // The day series the chart draws; null before one is loaded.
    virtual ov::CChartSeries* Series() = 0;
    // The drawing tool the top bar picked (141, 143, 144, 145; 149 clears the lines).
    virtual void SetTool(int tool) = 0;
    // Redraws after the series' settings changed.
    virtual void Repaint() = 0;
    // The body's way to the relay server for its own day-list requests: the frame hands on only
    // replies to requests it saw leave (a stray or late reply replaces nothing).
    virtual void SetRelaySender(std::function<void(const ov::Packet&)> send) = 0;
};

}  // namespace ovui::training
