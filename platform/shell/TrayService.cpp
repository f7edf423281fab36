#include "platform/shell/TrayService.h"

#include <atomic>

#include "platform/shell/QtTrayService.h"

namespace ovp {
namespace {
std::atomic<TrayService*> g_testService{nullptr};
}

TrayService& CurrentTrayService() {
    if (TrayService* s = g_testService.load()) return *s;
    static QtTrayService real;
    return real;
}

void SetTrayServiceForTesting(TrayService* service) { g_testService.store(service); }

}  // namespace ovp
