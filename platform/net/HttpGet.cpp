/*
 * Runs an HTTP transfer on a worker thread and replays its events, in order, as callbacks on the
 * owner's thread. The worker's callbacks pack each event into a Step; Hand queues it and wakes the
 * Inbox window, whose message leads to TakeSteps. The queue and its count of untaken body bytes
 * are shared under lock_, while stop_ carries a stop request the other way. An End step or a call
 * to Fail leads to Finish, which reports the outcome once.
 */
#include "platform/net/HttpGet.h"

#include <QPointer>

#include "platform/net/HttpTransfer.h"
#include "platform/window/Window.h"

namespace ovp {

// A window of the owner's thread, without a title: the transfer's thread posts to it when it has
// handed steps over.
class HttpGet::Inbox final : public Window {
public:
    static constexpr UINT kSteps = WM_APP + 1;
    explicit Inbox(HttpGet& get) : get_(get) { Create(); }
    ~Inbox() override { Destroy(); }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg != kSteps)
            return Window::WindowProc(msg, wParam, lParam);
        get_.TakeSteps();
        return 0;
    }

private:
    HttpGet& get_;
};

// Nothing runs until Start. The transfer's thread reads cancelFlag, so a flag given here must live
// until the destructor has joined that thread.
HttpGet::HttpGet(const QUrl& url, Headers headers, const DownloadLimits& limits, const std::atomic<bool>* cancelFlag,
                 QObject* parent)
    : QObject(parent), url_(url), headers_(std::move(headers)), limits_(limits), cancelFlag_(cancelFlag)
{}

// The stop must be set before the join, or the join would last as long as the transfer. The worker
// uses this object's members, so it has to end before they go.
HttpGet::~HttpGet()
{
    stop_ = int(DownloadFailure::Cancelled);
    if (worker_.joinable())
        worker_.join();
}

// Call once: assigning a new thread over one not yet joined ends the program.
void HttpGet::Start()
{
    HttpTransfer t;
    t.url = url_.toEncoded().toStdString();
    for (const auto& [name, value] : headers_)
        t.headers.emplace_back(name.toStdString(), value.toStdString());
    t.limits = limits_;
    // The window must exist before the thread starts, as the first step handed over already posts
    // to its handle.
    inbox_ = std::make_unique<Inbox>(*this);
    inboxHandle_ = inbox_->handle();
    worker_ = std::thread([this, t = std::move(t)]() mutable {
        t.onSent = [this] { Hand(Step(Step::Sent)); };
        t.onHead = [this](int status, qint64 announced) { Hand(Step(Step::Head, {}, status, announced)); };
        // The bytes are copied, since the step is used later on another thread.
        t.onBody = [this](const char* data, qint64 size) {
            Hand(Step(Step::Body, QByteArray(data, size)));
            return true;
        };
        t.held = [this] {
            std::lock_guard l(lock_);
            return untaken_ >= kReadBuffer;
        };
        t.stopped = [this] {
            if (const int stop = stop_.load(); stop != int(DownloadFailure::None))
                return DownloadFailure(stop);
            return cancelFlag_ && cancelFlag_->load() ? DownloadFailure::Cancelled : DownloadFailure::None;
        };
        RunHttpTransfer(t);
        // Queued behind the last body step, so the owner has seen every chunk before the outcome.
        Step end(Step::End);
        end.status = t.status;
        end.announced = t.announced;
        end.failure = t.failure;
        end.error = t.error;
        Hand(std::move(end));
    });
}

// On the transfer's thread: queued for the owner's, which is woken once for a run of steps.
void HttpGet::Hand(Step step)
{
    bool first;
    {
        std::lock_guard l(lock_);
        first = steps_.empty();
        // Counted before the move, which takes the body out of step.
        untaken_ += step.body.size();
        steps_.push_back(std::move(step));
    }
    // One message is enough for a run: if Sent, Head and a Body arrive before the owner wakes,
    // only Sent posts. TakeSteps leaves a live transfer only after seeing the queue empty under
    // the same lock, so the next step posts again.
    if (first)
        PostMessage(inboxHandle_, Inbox::kSteps);
}

void HttpGet::TakeSteps()
{
    // Turns null if a callback deletes this object; self is therefore tested before any member is
    // read.
    QPointer<HttpGet> self(this);
    while (self && !finished_) {
        Step step;
        {
            // Released before the callbacks run, because a callback that calls Fail takes this
            // lock again in Finish.
            std::lock_guard l(lock_);
            if (steps_.empty())
                return;
            step = std::move(steps_.front());
            steps_.pop_front();
            untaken_ -= step.body.size();
        }
        switch (step.kind) {
        case Step::Sent:
            if (onSent)
                onSent();
            break;
        case Step::Head:
            status_ = step.status;
            announced_ = step.announced;
            break;
        case Step::Body:
            received_ += step.body.size();
            if (onChunk)
                onChunk(step.body);
            // The owner may stop the transfer, or let go of this object, from its callbacks.
            if (self && !finished_ && onProgress)
                onProgress(received_, announced_);
            break;
        case Step::End:
            // Set again here because a transfer may end without a Head step.
            status_ = step.status;
            announced_ = step.announced;
            Finish(step.failure, step.error);
            return;
        }
    }
}

void HttpGet::Fail(DownloadFailure failure)
{
    if (finished_)
        return;
    int none = int(DownloadFailure::None);
    // The first reason stays. The owner is told at once, without waiting for the worker, and steps
    // that arrive later are ignored because finished_ is set.
    stop_.compare_exchange_strong(none, int(failure));
    Finish(failure);
}

void HttpGet::Finish(DownloadFailure failure, const QString& error)
{
    if (finished_)
        return;
    finished_ = true;
    failure_ = failure;
    error_ = error;
    // Stalled with 300 bytes received and no text of its own reads "stalled after 300 bytes".
    if (error_.isEmpty() && failure != DownloadFailure::None)
        error_ = DownloadFailureName(failure) + QStringLiteral(" after %1 bytes").arg(received_);
    {
        std::lock_guard l(lock_);
        steps_.clear();
        untaken_ = 0;
    }
    // Last: the owner may let go of this object from here.
    if (auto done = std::move(onFinished))
        done();
}

}  // namespace ovp
