#include "platform/net/DownloadLimits.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace ovp {
namespace {

using namespace std::chrono_literals;
constexpr qint64 kMiB = 1 << 20;

constexpr std::array<DownloadLimits, 6> kBuiltIn = {{
    {1 * kMiB, 20s, 60s},    // Manifest
    {4096, 20s, 30s},        // Signature
    {0, 30s, 60s},           // Archive: the size comes from the manifest
    {8 * kMiB, 20s, 90s},    // TrainingDay
    {16 * kMiB, 20s, 120s},  // ReplayDay
    {1 * kMiB, 20s, 30s},    // NewsPage
}};

std::mutex limitsMutex;
std::array<DownloadLimits, 6> limits = kBuiltIn;

}  // namespace

DownloadLimits LimitsFor(DownloadKind kind)
{
    std::lock_guard lock(limitsMutex);
    return limits[std::size_t(kind)];
}

DownloadLimits ArchiveLimits(qint64 fileSize)
{
    DownloadLimits l = LimitsFor(DownloadKind::Archive);
    const qint64 size = std::max<qint64>(fileSize, 0);
    // Stored entries with the zip's headers; deflate never grows data by more than this.
    l.maxBytes = size + size / 100 + 64 * 1024;
    // At the slowest link still worth waiting for, 32 KB a second.
    l.total += std::chrono::milliseconds(size / 32);
    return l;
}

void SetLimitsFor(DownloadKind kind, const DownloadLimits& l)
{
    std::lock_guard lock(limitsMutex);
    limits[std::size_t(kind)] = l;
}

void ResetDownloadLimits()
{
    std::lock_guard lock(limitsMutex);
    limits = kBuiltIn;
}

QString DownloadFailureName(DownloadFailure failure)
{
    switch (failure) {
    case DownloadFailure::None:
        return QStringLiteral("none");
    case DownloadFailure::Network:
        return QStringLiteral("network error");
    case DownloadFailure::Status:
        return QStringLiteral("status");
    case DownloadFailure::TooBig:
        return QStringLiteral("too big");
    case DownloadFailure::Stalled:
        return QStringLiteral("stalled");
    case DownloadFailure::TimedOut:
        return QStringLiteral("timed out");
    case DownloadFailure::CutShort:
        return QStringLiteral("cut short");
    case DownloadFailure::Cancelled:
        return QStringLiteral("cancelled");
    case DownloadFailure::Write:
        return QStringLiteral("cannot write");
    }
    return QStringLiteral("?");
}

}  // namespace ovp
