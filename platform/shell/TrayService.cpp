/*
 * Keeps one holder for the tray service, so CurrentTrayService() and the test setter act on the
 * same choice.
 */
#include "platform/shell/TrayService.h"

#include "platform/services/CurrentService.h"
#include "platform/shell/QtTrayService.h"

namespace ovp {
namespace {
CurrentService<TrayService> g_tray(&RealService<TrayService, QtTrayService>);
}  // namespace

TrayService& CurrentTrayService()
{
    return g_tray.get();
}

void SetTrayServiceForTesting(TrayService* service)
{
    g_tray.setForTesting(service);
}

}  // namespace ovp
