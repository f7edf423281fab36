#pragma once
// A dialog service for tests: answers come from queues the test fills beforehand, and every
// question is recorded with what was asked. Nothing is ever shown. A question with no queued
// answer gets what a user pressing Enter would give (the default button; a cancelled file dialog;
// IDCANCEL for a modal run) and is counted in unanswered(), so a test can insist on none.
// It answers as a user who presses at once, but in time as the real service does: the answer
// comes out of a nested event loop on the GUI thread (posted events and due timers run before
// the caller goes on), and a message box asked from a worker thread is handed to the GUI thread
// while the worker waits. Without an application it answers on the spot.
#include <deque>
#include <mutex>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "platform/shell/DialogService.h"

namespace ovp {

class ScriptedDialogService final : public DialogService {
public:
    struct Question {
        enum class Kind { MessageBox, OpenFile, Modal };
        Kind kind = Kind::MessageBox;
        QString text;                 // message box text
        QString caption;              // message box caption, the modal window's title
        UINT type = 0;                // message box style
        QString filter;               // open-file filter as given
        QString proposedName;         // open-file proposed name
        QString folder;               // open-file folder
        QString objectName;           // the modal window's object name
        int answer = 0;               // what the caller got (message box, modal run)
        std::optional<QString> file;  // what the caller got (open file)
    };

    void answerMessageBox(int answer);
    void answerOpenFile(std::optional<QString> file);
    void answerModal(int code);

    std::vector<Question> asked() const;
    int unanswered() const;

    int messageBox(QWidget* owner, const QString& text, const QString& caption, UINT type) override;
    std::optional<QString> getOpenFileName(QWidget* owner, const QString& filter, const QString& proposedName,
                                           const QString& folder) override;
    int runModal(QWidget& window) override;
    void endModal(QWidget& window, int code) override;

private:
    // Records q and gives the caller its answer once a round of the GUI thread's events ran
    // (window: the modal run's, which may end itself in that round).
    int Answer(Question q, QWidget* window);
    // The code the window ended itself with, taken out of the list.
    std::optional<int> TakeEarlyEndLocked(QWidget& window);

    mutable std::mutex mutex_;
    std::deque<int> boxAnswers_;
    std::deque<std::optional<QString>> fileAnswers_;
    std::deque<int> modalAnswers_;
    std::vector<Question> asked_;
    std::vector<std::pair<QPointer<QWidget>, int>> earlyEnds_;  // endModal before runModal
    int unanswered_ = 0;
};

}  // namespace ovp
