#include "platform/shell/ProcessSoundService.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace ovp {

ProcessSoundService::ProcessSoundService(QString soundFolder, QStringList players)
    : soundFolder_(std::move(soundFolder))
{
    for (const QString& p : players) {
        QString found = QFileInfo(p).isAbsolute() ? (QFileInfo(p).isExecutable() ? p : QString())
                                                  : QStandardPaths::findExecutable(p);
        if (!found.isEmpty()) {
            player_ = found;
            break;
        }
    }
}

QString ProcessSoundService::fileOf(int soundId) const
{
    return QDir(soundFolder_).filePath(QString::number(soundId) + QLatin1String(".wav"));
}

void ProcessSoundService::play(int soundId)
{
    playFile(fileOf(soundId));
}

void ProcessSoundService::playFile(const QString& path)
{
    if (player_.isEmpty() || !QFileInfo(path).isFile())
        return;
    // The path is one argument of its own (no shell), so no file name can become a command.
    QStringList args;
    if (QFileInfo(player_).fileName() == QLatin1String("aplay"))
        args << QStringLiteral("-q");
    args << QStringLiteral("--") << QFileInfo(path).absoluteFilePath();
    QProcess::startDetached(player_, args);
}

}  // namespace ovp
