/*
 * Holds the process's one sound service, which tests can replace.
 */
#include "platform/shell/SoundService.h"

#include <QCoreApplication>

#include "platform/services/CurrentService.h"
#include "platform/shell/ProcessSoundService.h"

namespace ovp {
namespace {
SoundService& RealSounds()
{
    // Built at the first call, not with the globals, since applicationDirPath() needs the
    // application object to exist.
    static ProcessSoundService real(QCoreApplication::applicationDirPath() + QLatin1String("/sounds"));
    return real;
}
CurrentService<SoundService> g_sounds(&RealSounds);
}  // namespace

SoundService& CurrentSoundService()
{
    return g_sounds.get();
}

void SetSoundServiceForTesting(SoundService* service)
{
    g_sounds.setForTesting(service);
}

}  // namespace ovp
