#pragma once
// A URL opener for tests: opens nothing, records every address it was asked to open and whether
// the real opener would have opened it.
#include <vector>

#include "platform/shell/UrlOpener.h"

namespace ovp {

class RecordingUrlOpener final : public UrlOpener {
public:
    struct Request {
        QString url;
        bool opened = false;
    };
    bool openUrl(const QString& url) override
    {
        const bool ok = isOpenable(url);
        requests_.push_back({url, ok});
        return ok;
    }
    const std::vector<Request>& requests() const { return requests_; }

private:
    std::vector<Request> requests_;
};

}  // namespace ovp
