#pragma once
// The dialog service on Qt Widgets: QMessageBox with the Korean button texts the product's users
// know, QFileDialog, and a nested event loop for modal runs. Needs a QApplication; a message box
// asked from a worker thread is shown by the GUI thread while the worker waits.
#include "platform/shell/DialogService.h"

namespace ovp {

class QtDialogService final : public DialogService {
public:
    int messageBox(QWidget* owner, const QString& text, const QString& caption, UINT type) override;
    std::optional<QString> getOpenFileName(QWidget* owner, const QString& filter, const QString& proposedName,
                                           const QString& folder) override;
    int runModal(QWidget& window) override;
    void endModal(QWidget& window, int code) override;

    // The Qt name filters for a Windows filter string ("ADF|*.ADF||" -> "ADF (*.ADF *.adf)").
    // Patterns match without regard to case, as on Windows.
    static QStringList nameFilters(const QString& windowsFilter);
};

}  // namespace ovp
