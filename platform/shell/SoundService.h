#pragma once
// Short notification sounds (alarms, fills) by the program's sound id or by file. Playing never
// waits and never fails loudly: a missing file, player or audio device means silence, as the
// system expects. Any thread. Callers go through CurrentSoundService(); tests install a
// RecordingSoundService.
#include <QString>

namespace ovp {

class SoundService {
public:
    virtual ~SoundService() = default;
    virtual void play(int soundId) = 0;
    virtual void playFile(const QString& path) = 0;
};

// The service in force: a ProcessSoundService over "<program folder>/sounds" unless a test
// installed another.
SoundService& CurrentSoundService();
// Installs a service for the whole process (tests only); nullptr restores the real one.
void SetSoundServiceForTesting(SoundService* service);

}  // namespace ovp
