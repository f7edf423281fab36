// The engine link's watch of the engine process: an engine that ends without being asked to (a
// crash, a kill) is told at once and started again, whether or not it had logged in, instead of
// being found gone only when the next packet is sent.
#include "ui/core/link/CEngineLink.h"
#include "ui/core/link/EngineWatch.h"

namespace ovui {

void CEngineLink::WatchEngine(pid_t pid)
{
    watch_->Watch(pid);
}

void CEngineLink::ExpectEngineEnd()
{
    WatchEngine(0);
}

void CEngineLink::OnEngineEnded(pid_t pid)
{
    if (!endpoint_.Ended(pid))
        return;  // replaced or ended on purpose meanwhile
    RestartLostEngine(nullptr);
}

}  // namespace ovui
