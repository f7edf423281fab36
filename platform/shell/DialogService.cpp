#include "platform/shell/DialogService.h"

#include "platform/services/CurrentService.h"
#include "platform/shell/QtDialogService.h"

namespace ovp {
namespace {
DialogService& Real()
{
    static QtDialogService real;
    return real;
}
CurrentService<DialogService> g_service(&Real);
}  // namespace

DialogService& CurrentDialogService()
{
    return g_service.get();
}

void SetDialogServiceForTesting(DialogService* service)
{
    g_service.setForTesting(service);
}

}  // namespace ovp
