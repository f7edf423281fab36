#pragma once
// Message-box answers read from a list instead of asked: the programs' end-to-end test seam
// (OVE1_TEST_ANSWERS, OV2_TEST_ANSWERS, "6,1": the answers in order). Every question is written to
// stderr as "<program> asks: <text>" so the test reads what was asked; with no answer left the
// box's default button is the answer. Modal runs end at once with IDCANCEL. Any thread.
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell/DialogService.h"

namespace ovp {

class AnswerListDialogService final : public DialogService {
public:
    AnswerListDialogService(std::string program, const char* list);

    int messageBox(QWidget*, const QString& text, const QString&, UINT type) override;
    std::optional<QString> getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    int runModal(QWidget&) override { return IDCANCEL; }
    void endModal(QWidget&, int) override {}

private:
    const std::string program_;
    std::mutex lock_;
    std::vector<int> answers_;
};

}  // namespace ovp
