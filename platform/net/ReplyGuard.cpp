/*
 * Ties a network reply's signals and three timers to two methods: Take, which reads, counts and
 * hands on a piece, and Fail, which stops the clocks and aborts. Once a failure is recorded, Take
 * does nothing more, so no piece is handed on after it. The guard keeps a bare pointer to the
 * reply, which has to stay alive while the guard uses it.
 */
#include "platform/net/ReplyGuard.h"

#include <algorithm>

#include <QNetworkReply>

namespace ovp {

ReplyGuard::ReplyGuard(QNetworkReply* reply, const DownloadLimits& limits, Chunk onChunk, Progress onProgress,
                       const std::atomic<bool>* cancelFlag)
    : QObject(),
      reply_(reply),
      limits_(limits),
      onChunk_(std::move(onChunk)),
      onProgress_(std::move(onProgress)),
      cancelFlag_(cancelFlag)
{
    // Qt stops reading from the socket once this much waits unread.
    reply_->setReadBufferSize(256 * 1024);
    stall_.setSingleShot(true);
    stall_.setInterval(limits_.stall);
    connect(&stall_, &QTimer::timeout, this, [this] { Fail(DownloadFailure::Stalled); });
    total_.setSingleShot(true);
    total_.setInterval(limits_.total);
    connect(&total_, &QTimer::timeout, this, [this] { Fail(DownloadFailure::TimedOut); });
    if (cancelFlag_) {
        poll_.setInterval(50);
        connect(&poll_, &QTimer::timeout, this, [this] {
            if (cancelFlag_->load())
                Fail(DownloadFailure::Cancelled);
        });
        poll_.start();
    }
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        stall_.start();
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            announced_ = length.toLongLong();
        // An announced body over the cap is refused before a byte of it is read.
        if (announced_ > limits_.maxBytes)
            Fail(DownloadFailure::TooBig);
    });
    connect(reply_, &QNetworkReply::readyRead, this, [this] { Take(); });
    connect(reply_, &QNetworkReply::finished, this, [this] {
        stall_.stop();
        total_.stop();
        poll_.stop();
    });
    // Both clocks run from construction, so the wait for the connection and the head counts as
    // well.
    stall_.start();
    total_.start();
}

void ReplyGuard::Take()
{
    if (failure_ != DownloadFailure::None)
        return;
    stall_.start();
    // What waits (at most the small read buffer), and no more than one byte past the cap.
    const QByteArray chunk = reply_->read(std::min(reply_->bytesAvailable(), limits_.maxBytes - received_ + 1));
    // The extra byte tells a full body from one over the cap: with a cap of 100 and 90 received,
    // at most 11 bytes are read; 10 make exactly 100 and pass, 11 make 101 and fail.
    if (received_ + chunk.size() > limits_.maxBytes) {
        Fail(DownloadFailure::TooBig);
        return;
    }
    received_ += chunk.size();
    if (onChunk_ && !chunk.isEmpty())
        onChunk_(chunk);
    if (onProgress_)
        onProgress_(received_, announced_);
}

void ReplyGuard::Drain()
{
    while (failure_ == DownloadFailure::None && reply_->bytesAvailable() > 0) {
        const qint64 before = received_;
        Take();
        // A pass that took nothing ends the loop, which would otherwise spin on bytes that stay
        // available.
        if (received_ == before)
            break;
    }
}

void ReplyGuard::Fail(DownloadFailure failure)
{
    if (failure_ != DownloadFailure::None || reply_->isFinished())
        return;
    // Recorded before the abort, because abort() can emit the reply's signals at once and their
    // slots must already find the reason.
    failure_ = failure;
    stall_.stop();
    total_.stop();
    poll_.stop();
    reply_->abort();
}

}  // namespace ovp
