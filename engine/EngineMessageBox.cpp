/*
 * Decodes the text as UTF-8 up to its first NUL and returns the dialog service's result unchanged.
 */
#include "engine/EngineMessageBox.h"

#include <QString>

#include "platform/shell/DialogService.h"

namespace ove {

int EngineMessageBox(const std::string& text, unsigned type)
{
    return ovp::CurrentDialogService().messageBox(nullptr, QString::fromUtf8(text.c_str()), QStringLiteral("OVE1"),
                                                  type);
}

}  // namespace ove
