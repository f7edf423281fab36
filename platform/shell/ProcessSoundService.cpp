#include "platform/shell/ProcessSoundService.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/process/ProcessControl.h"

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
    // Started where every program of the product starts, so the player gets none of this
    // program's descriptors.
    std::vector<std::string> args;
    if (QFileInfo(player_).fileName() == QLatin1String("aplay"))
        args.emplace_back("-q");
    args.emplace_back("--");
    args.push_back(QFileInfo(path).absoluteFilePath().toStdString());
    ovp::StartProgram(QFileInfo(player_).absoluteFilePath().toStdString(), args);
}

}  // namespace ovp
