#include "platform/testing/ScriptedDialogService.h"

#include <algorithm>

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
    std::lock_guard lock(mutex_);
    Question q;
    q.kind = Question::Kind::MessageBox;
    q.text = text;
    q.caption = caption;
    q.type = type;
    if (!boxAnswers_.empty()) {
        q.answer = boxAnswers_.front();
        boxAnswers_.pop_front();
    } else {
        q.answer = MessageBoxDefaultAnswer(type);
        ++unanswered_;
    }
    asked_.push_back(q);
    return q.answer;
}

std::optional<QString> ScriptedDialogService::getOpenFileName(QWidget*, const QString& filter,
                                                              const QString& proposedName, const QString& folder)
{
    std::lock_guard lock(mutex_);
    Question q;
    q.kind = Question::Kind::OpenFile;
    q.filter = filter;
    q.proposedName = proposedName;
    q.folder = folder;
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
    std::lock_guard lock(mutex_);
    Question q;
    q.kind = Question::Kind::Modal;
    q.caption = window.windowTitle();
    q.objectName = window.objectName();
    std::erase_if(earlyEnds_, [](const auto& e) { return e.first.isNull(); });
    auto early = std::find_if(earlyEnds_.begin(), earlyEnds_.end(), [&](const auto& e) { return e.first == &window; });
    if (early != earlyEnds_.end()) {
        // The window ended itself while it was built: its own code, no scripted answer used.
        q.answer = early->second;
        earlyEnds_.erase(early);
    } else if (!modalAnswers_.empty()) {
        q.answer = modalAnswers_.front();
        modalAnswers_.pop_front();
    } else {
        q.answer = IDCANCEL;
        ++unanswered_;
    }
    asked_.push_back(q);
    return q.answer;
}

void ScriptedDialogService::endModal(QWidget& window, int code)
{
    std::lock_guard lock(mutex_);
    earlyEnds_.emplace_back(&window, code);
}

}  // namespace ovp
