/*
 * Builds a white panel as the frame's body and stores the replies and log rows it is handed.
 */
#include "ui/training/TrainingPlainBody.h"

#include <QPalette>

namespace ovui::training {

TrainingPlainBody::TrainingPlainBody(QWidget* parent) : widget_(std::make_unique<QWidget>(parent))
{
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    widget_->setPalette(palette);
    widget_->setAutoFillBackground(true);
}

void TrainingPlainBody::OnDayListReply(std::u16string_view replyText)
{
    // Stores a copy, because the view need not outlive the call.
    replies.emplace_back(replyText);
}

void TrainingPlainBody::AddLog(int, int, const QString& text, const QColor& color)
{
    logs.push_back({text, color});
}

}  // namespace ovui::training
