/*
 * Lets a worker thread have a question answered on the GUI thread without getting stuck when the
 * program closes. The worker registers a Waiting record, queues the call and sleeps on the shared
 * condition variable until an answer is filled in by the GUI thread, by BeginClosing or by the
 * queued call being dropped. These all go through Answer under the one lock, and the first answer
 * stands.
 */
#include "platform/shell/ProgramClosing.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>

namespace ovp {
namespace {

// One worker's question while it waits for its answer.
struct Waiting {
    int refusal = 0;
    bool answered = false;
    int answer = 0;
};

struct State {
    std::mutex lock;
    std::condition_variable wake;  // answers and the beginning of the close
    bool closing = false;
    // Shared with the queued call, which can still hold a record after its worker has returned.
    std::vector<std::shared_ptr<Waiting>> waiting;
};

State& S()
{
    static State s;
    return s;
}

// The caller must hold s.lock. A click that comes after closing has begun cannot change the
// refusal already given.
void Answer(State& s, Waiting& w, int answer)
{
    if (w.answered)
        return;
    w.answered = true;
    w.answer = answer;
    s.wake.notify_all();
}

}  // namespace

void BeginClosing()
{
    State& s = S();
    std::lock_guard l(s.lock);
    s.closing = true;
    for (const auto& w : s.waiting)
        Answer(s, *w, w->refusal);
    s.wake.notify_all();
}

bool Closing()
{
    State& s = S();
    std::lock_guard l(s.lock);
    return s.closing;
}

void ResetClosingForTesting()
{
    State& s = S();
    std::lock_guard l(s.lock);
    s.closing = false;
}

bool PauseUnlessClosing(std::chrono::milliseconds d)
{
    State& s = S();
    std::unique_lock l(s.lock);
    return !s.wake.wait_for(l, d, [&] { return s.closing; });
}

int MessageBoxRefusal(UINT type)
{
    const auto buttons = MessageBoxButtons(type);
    for (int refusal : {IDNO, IDCANCEL, IDABORT})
        if (std::find(buttons.begin(), buttons.end(), refusal) != buttons.end())
            return refusal;
    return buttons.empty() ? IDOK : buttons.front();
}

int AskOnGuiThread(const std::function<int()>& show, UINT type)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return 0;
    State& s = S();
    auto waiting = std::make_shared<Waiting>();
    waiting->refusal = MessageBoxRefusal(type);
    {
        std::lock_guard l(s.lock);
        if (s.closing)
            return waiting->refusal;
        s.waiting.push_back(waiting);
    }
    // A question the GUI thread never comes to (the application ended first) is refused when the
    // queued call is dropped.
    struct Ticket {
        std::shared_ptr<Waiting> waiting;
        ~Ticket()
        {
            State& s = S();
            std::lock_guard l(s.lock);
            Answer(s, *waiting, waiting->refusal);
        }
    };
    auto ticket = std::make_shared<Ticket>();
    ticket->waiting = waiting;
    QMetaObject::invokeMethod(
        app,
        [ticket, show] {
            State& s = S();
            {
                std::lock_guard l(s.lock);
                if (ticket->waiting->answered)
                    return;  // closing answered it before the GUI thread came to it
            }
            // The box runs without the lock; holding it would block BeginClosing and the other
            // workers while the user decides.
            const int answer = show();
            std::lock_guard l(s.lock);
            Answer(s, *ticket->waiting, answer);
        },
        Qt::QueuedConnection);
    // Leaves the queued call with the last reference, so that dropping the call runs ~Ticket and
    // wakes this worker. It comes before the lock because ~Ticket takes the same one.
    ticket.reset();
    std::unique_lock l(s.lock);
    s.wake.wait(l, [&] { return waiting->answered; });
    std::erase(s.waiting, waiting);
    return waiting->answer;
}

}  // namespace ovp
