#pragma once
// The body the training frame shows until the training window is given to it: an empty panel
// that is never busy, keeps the log rows it is told and has no series.
#include <memory>
#include <vector>

#include <QWidget>

#include "ui/training/TrainingBody.h"

namespace ovui::training {

class TrainingPlainBody final : public TrainingBody {
public:
    explicit TrainingPlainBody(QWidget* parent);
    QWidget* Widget() override { return widget_.get(); }
    void OnDayListReply(std::u16string_view replyText) override;
    bool IsBusy() const override { return false; }
    void AddLog(int ymd, int hms, const QString& text, const QColor& color) override;
    ov::CChartSeries* Series() override { return nullptr; }
    void SetTool(int tool) override { this->tool = tool; }
    void Repaint() override { widget_->update(); }
    void SetRelaySender(std::function<void(const ov::Packet&)> send) override { this->send = std::move(send); }

    struct Log {
        QString text;
        QColor color;
    };
    std::vector<Log> logs;
    std::vector<std::u16string> replies;
    int tool = 141;
    std::function<void(const ov::Packet&)> send;

private:
    std::unique_ptr<QWidget> widget_;
};

}  // namespace ovui::training
