#include "platform/shell/SoundService.h"

#include <atomic>

#include <QCoreApplication>

#include "platform/shell/ProcessSoundService.h"

namespace ovp {
namespace {
std::atomic<SoundService*> g_testService{nullptr};
}

SoundService& CurrentSoundService() {
    if (SoundService* s = g_testService.load()) return *s;
    static ProcessSoundService real(QCoreApplication::applicationDirPath() + QLatin1String("/sounds"));
    return real;
}

void SetSoundServiceForTesting(SoundService* service) { g_testService.store(service); }

}  // namespace ovp
