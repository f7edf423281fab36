#include "platform/shell/TrayService.h"

#include "platform/services/CurrentService.h"
#include "platform/shell/QtTrayService.h"

namespace ovp {
namespace {
TrayService& Real()
{
    static QtTrayService real;
    return real;
}
CurrentService<TrayService> g_service(&Real);
}  // namespace

TrayService& CurrentTrayService()
{
    return g_service.get();
}

void SetTrayServiceForTesting(TrayService* service)
{
    g_service.setForTesting(service);
}

}  // namespace ovp
