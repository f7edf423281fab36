#include "platform/shell/DialogService.h"

#include <atomic>

#include "platform/shell/QtDialogService.h"

namespace ovp {
namespace {
std::atomic<DialogService*> g_testService{nullptr};
}

DialogService& CurrentDialogService() {
    if (DialogService* s = g_testService.load()) return *s;
    static QtDialogService real;
    return real;
}

void SetDialogServiceForTesting(DialogService* service) { g_testService.store(service); }

}  // namespace ovp
