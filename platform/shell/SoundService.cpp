#include "platform/shell/SoundService.h"

#include <QCoreApplication>

#include "platform/services/CurrentService.h"
#include "platform/shell/ProcessSoundService.h"

namespace ovp {
namespace {
SoundService& Real()
{
    static ProcessSoundService real(QCoreApplication::applicationDirPath() + QLatin1String("/sounds"));
    return real;
}
CurrentService<SoundService> g_service(&Real);
}  // namespace

SoundService& CurrentSoundService()
{
    return g_service.get();
}

void SetSoundServiceForTesting(SoundService* service)
{
    g_service.setForTesting(service);
}

}  // namespace ovp
