/*
 * Plays message boxes and modal runs as nested event loops. Both kinds of question go through
 * Serve, which records the question, runs a loop until something exits it, then picks the answer:
 * a code left by endModal first, then the front of the matching queue, then a default. One mutex
 * guards the records, queues and loop stack; it is not held while a loop runs, because code inside
 * the loop calls back into these methods.
 */
#include "platform/testing/ModalLoopDialogService.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "platform/shell/ProgramClosing.h"

namespace ovp {

ModalLoopDialogService::ModalLoopDialogService(std::chrono::milliseconds hold) : hold_(hold) {}

void ModalLoopDialogService::answerMessageBox(int answer)
{
    std::lock_guard l(mutex_);
    boxAnswers_.push_back(answer);
}

void ModalLoopDialogService::answerModal(int code)
{
    std::lock_guard l(mutex_);
    modalAnswers_.push_back(code);
}

void ModalLoopDialogService::setWhileOpen(std::function<void(const Question&)> action)
{
    std::lock_guard l(mutex_);
    whileOpen_ = std::move(action);
}

void ModalLoopDialogService::closeInnermost()
{
    // The pointer is copied under the lock but used after it. The loop lives on Serve's stack, so
    // only the GUI thread can rely on it still existing.
    QEventLoop* loop = nullptr;
    {
        std::lock_guard l(mutex_);
        if (!open_.empty())
            loop = open_.back();
    }
    if (loop)
        loop->exit(-1);
}

std::vector<ModalLoopDialogService::Question> ModalLoopDialogService::asked() const
{
    std::lock_guard l(mutex_);
    return asked_;
}

int ModalLoopDialogService::openNow() const
{
    std::lock_guard l(mutex_);
    return static_cast<int>(open_.size());
}

std::size_t ModalLoopDialogService::Serve(Question q, QWidget* window)
{
    QEventLoop loop;
    std::size_t index;
    std::function<void(const Question&)> action;
    {
        std::lock_guard l(mutex_);
        // The index stays good while questions nest, because asked_ only grows; a reference could
        // dangle when the vector reallocates.
        index = asked_.size();
        asked_.push_back(q);
        open_.push_back(&loop);
        action = whileOpen_;
    }
    // The loop is the timer's context, so a hold still pending when the loop ends early dies with
    // it.
    QTimer::singleShot(hold_, &loop, [&loop] { loop.exit(-1); });
    // The program's end ends every box's loop, as the application's quit ends a real one's.
    QTimer closing;
    QObject::connect(&closing, &QTimer::timeout, &loop, [&loop] {
        if (Closing())
            loop.exit(-1);
    });
    closing.start(5);
    if (action)
        QTimer::singleShot(0, &loop, [action, q] { action(q); });
    // The window may be deleted while the loop runs; the guard then turns null and the hide is
    // skipped.
    QPointer<QWidget> guard(window);
    if (window) {
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    }
    // The exit code is ignored, since the answer is chosen below.
    loop.exec(QEventLoop::DialogExec);
    if (guard)
        guard->hide();
    std::lock_guard l(mutex_);
    std::erase(open_, &loop);
    if (window) {
        auto it = std::find_if(ended_.begin(), ended_.end(), [&](const auto& e) { return e.first == window; });
        if (it != ended_.end()) {
            asked_[index].answer = it->second;
            ended_.erase(it);
            return index;
        }
    }
    // Answers are taken when a question ends, not when it is asked: with 6 and 7 queued, a box
    // opened inside another ends first and gets 6, the outer one 7.
    std::deque<int>& answers = q.modal ? modalAnswers_ : boxAnswers_;
    if (!answers.empty()) {
        asked_[index].answer = answers.front();
        answers.pop_front();
    } else {
        asked_[index].answer = q.modal ? IDCANCEL : MessageBoxDefaultAnswer(q.type);
    }
    return index;
}

int ModalLoopDialogService::messageBox(QWidget*, const QString& text, const QString& caption, UINT type)
{
    Question q;
    q.text = text;
    q.caption = caption;
    q.type = type;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return 0;
    if (QThread::currentThread() != app->thread()) {
        q.fromWorker = true;
        return AskOnGuiThread(
            [this, q] {
                const std::size_t i = Serve(q, nullptr);
                std::lock_guard l(mutex_);
                return asked_[i].answer;
            },
            type);
    }
    const std::size_t i = Serve(q, nullptr);
    std::lock_guard l(mutex_);
    return asked_[i].answer;
}

std::optional<QString> ModalLoopDialogService::getOpenFileName(QWidget*, const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

int ModalLoopDialogService::runModal(QWidget& window)
{
    {
        // Released before Serve, which locks the same non-recursive mutex.
        std::lock_guard l(mutex_);
        auto it = std::find_if(ended_.begin(), ended_.end(), [&](const auto& e) { return e.first == &window; });
        if (it != ended_.end()) {
            const int code = it->second;
            ended_.erase(it);
            return code;  // it ended itself while it was built
        }
    }
    Question q;
    q.modal = true;
    q.caption = window.windowTitle();
    const std::size_t i = Serve(q, &window);
    std::lock_guard l(mutex_);
    return asked_[i].answer;
}

void ModalLoopDialogService::endModal(QWidget& window, int code)
{
    std::lock_guard l(mutex_);
    // Stored before the exit is posted, so Serve finds the code once its loop returns. For a
    // window not yet shown, runModal picks it up instead.
    ended_.emplace_back(&window, code);
    // The run's loop ends with it when the window is the innermost open one's.
    if (!open_.empty() && window.isVisible())
        QTimer::singleShot(0, open_.back(), [loop = open_.back()] { loop->exit(-1); });
}

}  // namespace ovp
