#pragma once
// What the frame and its login view need of the application object besides what the engine's parts
// use: the command line (member, relay server, the user interface's token) and whether this run is
// a restart, whose saved login goes on by itself.
#include <string_view>

#include "engine/app/EngineArgs.h"
#include "engine/dispatch/EngineApp.h"

namespace ove {

class FrameApp : public EngineApp {
public:
    // The program's process name, by which a running engine of this user is recognised.
    static constexpr std::string_view kProgramName = "OVE1";

    virtual const EngineArgs& Args() const = 0;
    virtual bool Restart() const = 0;

protected:
    ~FrameApp() = default;
};

}  // namespace ove
