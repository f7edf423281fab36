/*
 * Implements message boxes, file choice and modal windows with Windows-style codes on top of Qt. A
 * message box asked on the GUI thread opens directly, while one from another thread goes through
 * AskOnGuiThread. runModal and endModal meet through two dynamic properties on the window: one
 * points to the current ModalRun, the other keeps a code that arrived before a run began. Hiding
 * or destroying the window also ends its run.
 */
#include "platform/shell/QtDialogService.h"

#include "platform/log/Log.h"
#include "platform/shell/ProgramClosing.h"

#include <map>
#include <memory>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QWidget>

namespace ovp {
namespace {

// Korean Windows labels its message-box buttons so; the product's users expect them.
QString ButtonText(int answer)
{
    switch (answer) {
    case IDOK:
        return QStringLiteral("확인");
    case IDCANCEL:
        return QStringLiteral("취소");
    case IDABORT:
        return QStringLiteral("중단(&A)");
    case IDRETRY:
        return QStringLiteral("다시 시도(&R)");
    case IDIGNORE:
        return QStringLiteral("무시(&I)");
    case IDYES:
        return QStringLiteral("예(&Y)");
    case IDNO:
        return QStringLiteral("아니요(&N)");
    case IDTRYAGAIN:
        return QStringLiteral("다시 시도(&T)");
    case IDCONTINUE:
        return QStringLiteral("계속(&C)");
    default:
        return QString::number(answer);
    }
}

QMessageBox::Icon BoxIcon(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int ShowBox(QWidget* owner, const QString& text, const QString& caption, UINT type)
{
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon(BoxIcon(type));
    // Leads from the clicked button back to its Windows code, because exec() returns an opaque
    // value for custom buttons.
    std::map<QAbstractButton*, int> answers;
    const int defaultAnswer = MessageBoxDefaultAnswer(type);
    const int escapeAnswer = MessageBoxEscapeAnswer(type);
    for (int answer : MessageBoxButtons(type)) {
        // One role for all keeps Windows' left-to-right order; it also stops QMessageBox from
        // guessing an Esc button where Windows has none (Yes/No ignores Esc there).
        QPushButton* b = box.addButton(ButtonText(answer), QMessageBox::ActionRole);
        answers[b] = answer;
        if (answer == defaultAnswer)
            box.setDefaultButton(b);
        if (answer == escapeAnswer)
            box.setEscapeButton(b);
    }
    if (type & (MB_TOPMOST | MB_SYSTEMMODAL))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    auto it = answers.find(box.clickedButton());
    // A box that ended without one of these buttons being clicked counts as Esc.
    return it != answers.end() ? it->second : escapeAnswer;
}

// What a modal run keeps while its loop runs; the window points to it through a property.
struct ModalRun {
    QEventLoop loop;
    bool ended = false;
    // Only the first end counts: if a caller ends the run with IDOK and then hides the window
    // itself, the IDCANCEL from HideWatcher is ignored.
    void end(int code)
    {
        if (ended)
            return;
        ended = true;
        loop.exit(code);
    }
};

constexpr const char* kRunProperty = "_ov_modal_run";
constexpr const char* kEarlyEndProperty = "_ov_modal_early_end";

ModalRun* RunOf(QWidget& window)
{
    return static_cast<ModalRun*>(window.property(kRunProperty).value<void*>());
}

// Ends the run with IDCANCEL when the window is hidden behind the run's back (its close box).
class HideWatcher final : public QObject {
public:
    explicit HideWatcher(ModalRun& run) : run_(run) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            run_.end(IDCANCEL);
        // False lets the window go on to handle the event itself.
        return false;
    }

private:
    ModalRun& run_;
};

}  // namespace

int QtDialogService::messageBox(QWidget* owner, const QString& text, const QString& caption, UINT type)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        log::kPlatform.warn("message box \"%s\" not shown: no QApplication", qUtf8Printable(caption));
        return 0;
    }
    if (QThread::currentThread() == app->thread())
        return ShowBox(owner, text, caption, type);
    // The GUI thread shows it while the worker waits; once the program closes it is refused at once.
    QPointer<QWidget> guardedOwner(owner);
    // guardedOwner is null by then if the owner was destroyed in the meantime, and the box opens
    // without a parent.
    return AskOnGuiThread([guardedOwner, text, caption, type] { return ShowBox(guardedOwner, text, caption, type); },
                          type);
}

// Descriptions and patterns alternate between the bars. "ADF|*.ADF||" splits into ADF, *.ADF and
// two empty parts; dropping the empty ones leaves one pair, which becomes "ADF (*.ADF *.adf)". A
// last description without a pattern gives no filter, and an empty string gives an empty list.
QStringList QtDialogService::nameFilters(const QString& windowsFilter)
{
    QStringList parts = windowsFilter.split(QLatin1Char('|'));
    while (!parts.isEmpty() && parts.last().trimmed().isEmpty())
        parts.removeLast();
    if (parts.size() == 1)
        parts.prepend(parts.front());  // a bare pattern describes itself
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");  // Windows' "everything"
            // Adds the pattern as written, in capitals and in small letters, without repeats:
            // *.Adf gives three entries, *.ADF two and * one.
            for (const QString& v : {p, p.toUpper(), p.toLower()})
                if (!patterns.contains(v))
                    patterns << v;
        }
        if (!patterns.isEmpty())
            filters << parts[i].trimmed() + QLatin1String(" (") + patterns.join(' ') + ')';
    }
    return filters;
}

// No value means the user cancelled or nothing was selected. exec() runs a nested event loop, so
// other events are handled before this returns.
std::optional<QString> QtDialogService::getOpenFileName(QWidget* owner, const QString& filter,
                                                        const QString& proposedName, const QString& folder)
{
    QFileDialog dialog(owner, QString(), folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = nameFilters(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

int QtDialogService::runModal(QWidget& window)
{
    // endModal was called before this run began, so its code is returned and the window is not
    // shown. Clearing the property lets the next run start normally.
    if (QVariant early = window.property(kEarlyEndProperty); early.isValid()) {
        window.setProperty(kEarlyEndProperty, QVariant());
        return early.toInt();
    }
    // The window may be deleted while the loop runs; guard tells the cleanup below whether it may
    // still touch it.
    QPointer<QWidget> guard(&window);
    QPointer<QWidget> previouslyActive = QApplication::activeWindow();
    ModalRun run;
    HideWatcher watcher(run);
    const Qt::WindowModality oldModality = window.windowModality();
    const bool wasVisible = window.isVisible();
    if (wasVisible)
        window.hide();  // modality can change only while hidden
    window.setWindowModality(Qt::ApplicationModal);
    // The property points at a local variable, so it is cleared before this returns; otherwise a
    // later endModal would follow a dangling pointer.
    window.setProperty(kRunProperty, QVariant::fromValue<void*>(&run));
    auto destroyed = QObject::connect(&window, &QObject::destroyed, [&run] { run.end(IDCANCEL); });
    window.show();
    window.raise();
    window.activateWindow();
    // Installed after the hide() above, which would otherwise end the run with IDCANCEL before it
    // started.
    window.installEventFilter(&watcher);

    const int code = run.loop.exec(QEventLoop::DialogExec);

    // The lambda refers to run, which dies with this call, while the window may live on.
    QObject::disconnect(destroyed);
    if (guard) {
        window.removeEventFilter(&watcher);
        window.setProperty(kRunProperty, QVariant());
        window.hide();
        window.setWindowModality(oldModality);
    }
    if (previouslyActive)
        previouslyActive->activateWindow();
    return code;
}

void QtDialogService::endModal(QWidget& window, int code)
{
    if (ModalRun* run = RunOf(window)) {
        run->end(code);
    } else {
        window.setProperty(kEarlyEndProperty, code);
    }
}

}  // namespace ovp
