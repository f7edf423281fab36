#pragma once
// Holds one network reply to its DownloadLimits: it reads the body as it comes (Qt keeps no more
// than a small buffer meanwhile), hands each piece on, counts it against the cap, restarts the
// stall clock on every byte, and aborts the reply the moment a limit is broken, the owner cancels
// or an outside flag asks it to; failure() then says why. Lives on the reply's thread.
#include <atomic>
#include <functional>

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include "platform/net/DownloadLimits.h"

class QNetworkReply;

namespace ovp {

class ReplyGuard final : public QObject {
public:
    using Chunk = std::function<void(const QByteArray&)>;
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // cancelFlag, when given, is looked at every 50 ms (another thread may set it).
    ReplyGuard(QNetworkReply* reply, const DownloadLimits& limits, Chunk onChunk, Progress onProgress = {},
               const std::atomic<bool>* cancelFlag = nullptr);

    // Ends the transfer now with `failure` (the first reason stays).
    void Fail(DownloadFailure failure);
    // Reads what is left; call once the reply has finished.
    void Drain();
    DownloadFailure failure() const { return failure_; }
    qint64 received() const { return received_; }
    qint64 announced() const { return announced_; }

private:
    void Take();

    QNetworkReply* reply_;
    DownloadLimits limits_;
    Chunk onChunk_;
    Progress onProgress_;
    const std::atomic<bool>* cancelFlag_;
    QTimer stall_, total_, poll_;
    DownloadFailure failure_ = DownloadFailure::None;
    qint64 received_ = 0;
    qint64 announced_ = -1;
};

}  // namespace ovp
