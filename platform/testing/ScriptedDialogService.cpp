/*
 * Answers dialogs from three queues and keeps a record of each one. Message boxes and modal runs
 * meet in Answer, while getOpenFileName takes the same steps itself: serve the event loop, lock,
 * take the front answer or a default, record. The mutex is not held while the loop runs, because a
 * handler run there may call endModal or ask another question, and both lock it.
 */
#include "platform/testing/ScriptedDialogService.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "platform/shell/ProgramClosing.h"

namespace ovp {

void ScriptedDialogService::answerMessageBox(int answer)
{
    std::lock_guard lock(mutex_);
    boxAnswers_.push_back(answer);
}

void ScriptedDialogService::answerOpenFile(std::optional<QString> file)
{
    std::lock_guard lock(mutex_);
    fileAnswers_.push_back(std::move(file));
}

void ScriptedDialogService::answerModal(int code)
{
    std::lock_guard lock(mutex_);
    modalAnswers_.push_back(code);
}

std::vector<ScriptedDialogService::Question> ScriptedDialogService::asked() const
{
    std::lock_guard lock(mutex_);
    return asked_;
}

int ScriptedDialogService::unanswered() const
{
    std::lock_guard lock(mutex_);
    return unanswered_;
}

int ScriptedDialogService::messageBox(QWidget*, const QString& text, const QString& caption, UINT type)
{
    Question q;
    q.kind = Question::Kind::MessageBox;
    q.text = text;
    q.caption = caption;
    q.type = type;
    QCoreApplication* app = QCoreApplication::instance();
    // Answer must run on the GUI thread here, since ServeTheDialogsLoop does nothing on another
    // thread.
    if (app && QThread::currentThread() != app->thread())
        return AskOnGuiThread([this, q] { return Answer(q, nullptr); }, type);
    return Answer(q, nullptr);
}

// The caller holds mutex_; locking it again here would deadlock.
std::optional<int> ScriptedDialogService::TakeEarlyEndLocked(QWidget& window)
{
    // A QPointer turns null when its widget dies, so a new window at the same address cannot
    // inherit an old code.
    std::erase_if(earlyEnds_, [](const auto& e) { return e.first.isNull(); });
    auto early = std::find_if(earlyEnds_.begin(), earlyEnds_.end(), [&](const auto& e) { return e.first == &window; });
    if (early == earlyEnds_.end())
        return std::nullopt;
    const int code = early->second;
    earlyEnds_.erase(early);
    return code;
}

namespace {

// The user's press comes out of the dialog's own loop: whatever was posted or fell due meanwhile
// runs first, as it does under a real dialog.
void ServeTheDialogsLoop()
{
    if (QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() == app->thread()) {
        QEventLoop loop;
        // The timer fires only once exec is running, so the quit is not lost and the loop ends by
        // itself.
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::DialogExec);
    }
}

}  // namespace

int ScriptedDialogService::Answer(Question q, QWidget* window)
{
    ServeTheDialogsLoop();
    std::lock_guard lock(mutex_);
    // A window's own code wins and leaves the queue alone: with 7 queued and endModal called with
    // 2, the run returns 2 and 7 waits for the next.
    if (const auto ended = window ? TakeEarlyEndLocked(*window) : std::nullopt) {
        q.answer = *ended;  // it ended itself while its loop ran
    } else if (q.kind == Question::Kind::MessageBox) {
        if (!boxAnswers_.empty()) {
            q.answer = boxAnswers_.front();
            boxAnswers_.pop_front();
        } else {
            q.answer = MessageBoxDefaultAnswer(q.type);
            ++unanswered_;
        }
    } else if (!modalAnswers_.empty()) {
        q.answer = modalAnswers_.front();
        modalAnswers_.pop_front();
    } else {
        q.answer = IDCANCEL;
        ++unanswered_;
    }
    // Recorded after the loop, so a dialog asked and answered inside it stands before this one.
    asked_.push_back(q);
    return q.answer;
}

std::optional<QString> ScriptedDialogService::getOpenFileName(QWidget*, const QString& filter,
                                                              const QString& proposedName, const QString& folder)
{
    ServeTheDialogsLoop();
    std::lock_guard lock(mutex_);
    Question q;
    q.kind = Question::Kind::OpenFile;
    q.filter = filter;
    q.proposedName = proposedName;
    q.folder = folder;
    // A queued nullopt is a scripted cancel and is not counted; an empty queue also gives nullopt
    // but raises unanswered_.
    if (!fileAnswers_.empty()) {
        q.file = fileAnswers_.front();
        fileAnswers_.pop_front();
    } else {
        ++unanswered_;
    }
    asked_.push_back(q);
    return q.file;
}

int ScriptedDialogService::runModal(QWidget& window)
{
    Question q;
    q.kind = Question::Kind::Modal;
    q.caption = window.windowTitle();
    q.objectName = window.objectName();
    {
        // The lock ends with this block because Answer takes the same mutex.
        std::lock_guard lock(mutex_);
        if (const auto ended = TakeEarlyEndLocked(window)) {
            // The window ended itself while it was built: its own code, no scripted answer used.
            q.answer = *ended;
            asked_.push_back(q);
            return q.answer;
        }
    }
    return Answer(q, &window);
}

void ScriptedDialogService::endModal(QWidget& window, int code)
{
    std::lock_guard lock(mutex_);
    earlyEnds_.emplace_back(&window, code);
}

}  // namespace ovp
