#pragma once
// The questions a program puts to its user: message boxes, the open-file dialog and the modal run
// of its own popups. Every caller goes through CurrentDialogService(), so a test installs a
// ScriptedDialogService (platform/testing) and answers from a script instead of a person. Widgets are GUI-thread
// only; messageBox may be called from any thread: the caller then waits while the GUI thread
// shows the box, so a worker must not ask while the GUI thread is blocked waiting for it.
#include <optional>

#include <QString>

#include "platform/shell/MessageBoxCodes.h"

class QWidget;

namespace ovp {

class DialogService {
public:
    virtual ~DialogService() = default;

    // Shows text under caption with the style's buttons and icon (MB_* values); returns the
    // answer (IDOK, IDYES, ...), or 0 when no box can be shown.
    virtual int messageBox(QWidget* owner, const QString& text, const QString& caption, UINT type) = 0;

    // Asks for one existing file. filter is a bare pattern ("*.ADF") or the Windows form
    // "Description|*.ADF;*.TXT|All|*.*||". Nothing when the user cancels.
    virtual std::optional<QString> getOpenFileName(QWidget* owner, const QString& filter, const QString& proposedName,
                                                   const QString& folder = {}) = 0;

    // Shows window application-modal and returns the code that endModal gives it; a window that
    // is hidden or destroyed without endModal gives IDCANCEL. A window that called endModal
    // before its run (it ended itself while being built) returns that code at once, without
    // being shown. GUI thread.
    virtual int runModal(QWidget& window) = 0;
    virtual void endModal(QWidget& window, int code) = 0;
};

// The service in force: a QtDialogService unless a test installed another.
DialogService& CurrentDialogService();
// Installs a service for the whole process (tests only); nullptr restores the Qt one. The caller
// keeps it alive until it is removed.
void SetDialogServiceForTesting(DialogService* service);

}  // namespace ovp
