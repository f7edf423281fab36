/*
 * Appends each play request to one list under a mutex and hands out copies, so a snapshot stays
 * unchanged while other threads add.
 */
#include "platform/testing/RecordingSoundService.h"

namespace ovp {

void RecordingSoundService::play(int soundId)
{
    std::lock_guard lock(mutex_);
    requests_.push_back({soundId, {}});
}

void RecordingSoundService::playFile(const QString& path)
{
    std::lock_guard lock(mutex_);
    requests_.push_back({0, path});
}

std::vector<RecordingSoundService::Request> RecordingSoundService::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace ovp
