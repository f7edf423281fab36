#pragma once
// Plays a sound by starting the desktop's command-line player (PipeWire's pw-play, PulseAudio's
// paplay or ALSA's aplay, the first one installed) on the file, detached: nothing waits for it
// and a player that fails is not heard of again. Sound id n is the file "<folder>/<n>.wav".
// Any thread.
#include <QStringList>

#include "platform/shell/SoundService.h"

namespace ovp {

class ProcessSoundService final : public SoundService {
public:
    // players: program names looked up in PATH, or absolute paths, in order of preference.
    explicit ProcessSoundService(QString soundFolder,
                                 QStringList players = {QStringLiteral("pw-play"), QStringLiteral("paplay"),
                                                        QStringLiteral("aplay")});
    void play(int soundId) override;
    void playFile(const QString& path) override;

    // The file of a sound id.
    QString fileOf(int soundId) const;

private:
    QString soundFolder_;
    QString player_;  // empty when none is installed
};

}  // namespace ovp
