#include "ui/popups/UiHelpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <cctype>

#include "common/packet/PacketTags.h"
#include "platform/process/ProcessControl.h"
#include "platform/process/ProgramFolder.h"
#include "ui/popups/CPopMessageBox.h"

namespace ovui {

int ShowMessagePopup(QWidget* parent, std::u16string_view message, std::u16string_view title, int mode)
{
    // The mode is the packet's kind.
    ov::Packet p(ov::PacketKind{mode});
    // Free text: a '<' in a message must not end its tag.
    p.SetFreeTag(ov::tag::MSG, message);
    if (!title.empty())
        p.SetFreeTag(ov::tag::TIT, title);
    CPopMessageBox box;
    return box.RunModal(p, parent);
}

std::u16string GetWindowTextString(const QWidget* window)
{
    if (!window)
        return {};
    QString text;
    if (auto* edit = qobject_cast<const QLineEdit*>(window))
        text = edit->text();
    else if (auto* plain = qobject_cast<const QPlainTextEdit*>(window))
        text = plain->toPlainText();
    else if (auto* rich = qobject_cast<const QTextEdit*>(window))
        text = rich->toPlainText();
    else if (auto* button = qobject_cast<const QAbstractButton*>(window))
        text = button->text();
    else if (auto* combo = qobject_cast<const QComboBox*>(window))
        text = combo->currentText();
    else
        text = window->windowTitle();
    return text.toStdU16String();
}

std::filesystem::path GetExeDir()
{
    return ovp::ProgramFolder();
}

bool KillProcessByName(std::string_view name)
{
    std::string exe(name);
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    if (exe.size() > 4 && lower(exe.substr(exe.size() - 4)) == ".exe")
        exe.resize(exe.size() - 4);
    // The program files here carry the names without ".exe" ("OV2", "OVE1"); an exact name, so
    // asking for "OV2" never ends "OV2Run".
    for (pid_t pid : ovp::FindProcessesByName(exe))
        return ovp::TerminateProcess(pid);
    return false;
}

}  // namespace ovui
