/*
 * One static holder serves every lookup, so a double set before the first call keeps
 * QtDialogService from being constructed while it stays set.
 */
#include "platform/shell/DialogService.h"

#include "platform/services/CurrentService.h"
#include "platform/shell/QtDialogService.h"

namespace ovp {
namespace {
CurrentService<DialogService> g_dialogs(&RealService<DialogService, QtDialogService>);
}  // namespace

DialogService& CurrentDialogService()
{
    return g_dialogs.get();
}

void SetDialogServiceForTesting(DialogService* service)
{
    g_dialogs.setForTesting(service);
}

}  // namespace ovp
