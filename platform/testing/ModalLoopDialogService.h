#pragma once
// A dialog service for tests that behaves as the real one does in time: every message box and
// modal run is served on the GUI thread inside a nested event loop (posted events, timers and
// sockets keep running meanwhile), a box asked from a worker thread is handed to the GUI thread
// while the worker waits (and is refused at once once the program closes), and only when the loop
// ends does the caller get its answer. The loop ends when the test closes the question, when the
// hold passes, or when the application quits (which ends every loop, as with a real box).
// Answers come from queues the test fills; without one a box gets its default button and a modal
// run IDCANCEL. Nothing is shown but the modal window itself.
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "platform/shell/DialogService.h"

class QEventLoop;

namespace ovp {

class ModalLoopDialogService final : public DialogService {
public:
    struct Question {
        bool modal = false;  // a modal run (else a message box)
        QString text;        // the box's text
        QString caption;     // the box's caption, the modal window's title
        UINT type = 0;
        bool fromWorker = false;  // asked off the GUI thread
        int answer = 0;           // what the caller got (set when it ended)
    };

    explicit ModalLoopDialogService(std::chrono::milliseconds hold = std::chrono::milliseconds(50));

    void answerMessageBox(int answer);
    void answerModal(int code);
    // Runs on the GUI thread inside each question's loop, once the loop runs.
    void setWhileOpen(std::function<void(const Question&)> action);
    // Ends the innermost open question now (GUI thread).
    void closeInnermost();

    // Questions asked so far (ended ones with their answer) and how many are open now.
    std::vector<Question> asked() const;
    int openNow() const;

    int messageBox(QWidget* owner, const QString& text, const QString& caption, UINT type) override;
    std::optional<QString> getOpenFileName(QWidget* owner, const QString& filter, const QString& proposedName,
                                           const QString& folder) override;
    int runModal(QWidget& window) override;
    void endModal(QWidget& window, int code) override;

private:
    // The nested loop of one question; returns its index in asked_.
    std::size_t Serve(Question q, QWidget* window);

    const std::chrono::milliseconds hold_;
    mutable std::mutex mutex_;
    std::deque<int> boxAnswers_;
    std::deque<int> modalAnswers_;
    std::vector<Question> asked_;
    std::vector<QEventLoop*> open_;                         // innermost last (GUI thread)
    std::vector<std::pair<QPointer<QWidget>, int>> ended_;  // endModal codes by window
    std::function<void(const Question&)> whileOpen_;
};

}  // namespace ovp
