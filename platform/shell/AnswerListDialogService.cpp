/*
 * The constructor parses the comma list once; messageBox then consumes it from the front under the
 * lock, so two threads asking at once never take the same entry.
 */
#include "platform/shell/AnswerListDialogService.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace ovp {

AnswerListDialogService::AnswerListDialogService(std::string program, const char* list) : program_(std::move(program))
{
    std::stringstream s(list ? list : "");
    std::string item;
    // Empty items are skipped and atoi gives 0 for text that is no number: "6,,x" becomes 6, 0.
    while (std::getline(s, item, ','))
        if (!item.empty())
            answers_.push_back(std::atoi(item.c_str()));
}

int AnswerListDialogService::messageBox(QWidget*, const QString& text, const QString&, UINT type)
{
    std::lock_guard l(lock_);
    std::fprintf(stderr, "%s asks: %s\n", program_.c_str(), text.toUtf8().constData());
    std::fflush(stderr);
    if (answers_.empty())
        return MessageBoxDefaultAnswer(type);
    const int a = answers_.front();
    answers_.erase(answers_.begin());
    return a;
}

}  // namespace ovp
