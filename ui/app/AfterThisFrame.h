#pragma once
// Runs a call once the paint pass now running has ended. Qt paints a window's widgets one after
// another in one pass and hands the frame to the screen at its end; an event posted during the pass
// at high priority is the first thing the event loop takes after it. The start-up's end is marked
// so in OV2 and in the program it is measured against, at the same point of each.
#include <functional>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace ovui {

class AfterThisFrame final : public QObject {
public:
    // Owned by `parent`: a parent that goes first takes the call with it.
    AfterThisFrame(QObject* parent, std::function<void()> call) : QObject(parent), call_(std::move(call))
    {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
    }

protected:
    void customEvent(QEvent*) override
    {
        if (auto call = std::exchange(call_, nullptr))
            call();
        deleteLater();
    }

private:
    std::function<void()> call_;
};

}  // namespace ovui
