#pragma once
// What every download of the programs is held to, whichever road it takes (the launcher's
// blocking download, the user-interface program's asynchronous GETs): a cap on the body, fit to
// what the address serves; the longest silence; the longest whole transfer. A download that
// breaks one of them ends at once with its reason, so no server can keep a window busy for good
// or make a program's memory or a temporary file grow without end.
#include <chrono>

#include <QString>
#include <QtGlobal>

namespace ovp {

struct DownloadLimits {
    qint64 maxBytes = 16ll << 20;              // a larger body (announced or received) is refused
    std::chrono::milliseconds stall{20'000};   // no byte for this long ends the transfer
    std::chrono::milliseconds total{120'000};  // the whole transfer, headers included
};

enum class DownloadFailure {
    None,
    Network,    // no connection, refused, reset
    Status,     // a whole answer with a status that is not wanted (the caller decides)
    TooBig,     // over maxBytes
    Stalled,    // silent for longer than stall
    TimedOut,   // longer than total
    CutShort,   // fewer bytes than announced
    Cancelled,  // the user (or the owner) stopped it
    Write,      // the file could not be written
};

// A short English word for logs ("stalled", "too big", ...).
QString DownloadFailureName(DownloadFailure failure);

// What the programs download, each with limits fit to it.
enum class DownloadKind {
    Manifest,     // the update manifest: a page of records
    Signature,    // its signature: one line
    Archive,      // an update archive: see ArchiveLimits
    TrainingDay,  // one day's ticks for the training
    ReplayDay,    // one day's order books for the replay
    NewsPage,     // one page of the news list
};
DownloadLimits LimitsFor(DownloadKind kind);
// An archive is as big as the signed manifest says its file is (compression adds a little in the
// worst case), and is given time in step with its size.
DownloadLimits ArchiveLimits(qint64 fileSize);
// Replaces the limits of a kind for the whole process (tests make them small and quick); an
// archive's per-byte time and headroom stay, its stall and base time follow the kind's.
void SetLimitsFor(DownloadKind kind, const DownloadLimits& limits);
// Back to the built-in limits of every kind.
void ResetDownloadLimits();

}  // namespace ovp
