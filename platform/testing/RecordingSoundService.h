#pragma once
// A sound service for tests: plays nothing and records each request in order. Any thread.
#include <mutex>
#include <vector>

#include "platform/shell/SoundService.h"

namespace ovp {

class RecordingSoundService final : public SoundService {
public:
    struct Request {
        int soundId = 0;  // 0 for a file
        QString file;
        friend bool operator==(const Request&, const Request&) = default;
    };
    void play(int soundId) override;
    void playFile(const QString& path) override;
    std::vector<Request> requests() const;

private:
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

}  // namespace ovp
