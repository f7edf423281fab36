#pragma once
// The session bus a test or benchmark starts with dbus-run-session, listening on an abstract
// socket. The distribution's session bus listens in /tmp, and a bus ended by SIGKILL (as a test
// ends a program's whole session) cannot remove its socket file there: every such run would leave
// one behind for good. An abstract socket goes with the bus. (A socket file in the caller's own
// folder would go with the folder, but the folders' paths are longer than a socket's name may be.)
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace ovp::test {

// Writes the bus's configuration into `folder`; the argument that gives it to dbus-run-session.
// Each bus of a process listens on a name of its own.
inline std::string SessionBusConfigArgument(const std::filesystem::path& folder)
{
    static std::atomic<int> buses{0};
    const std::string name = "ov-test-bus-" + std::to_string(::getpid()) + "-" + std::to_string(++buses);
    const auto file = folder / "session-bus.conf";
    std::ofstream(file) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:abstract=)"
                        << name << R"(</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    return "--config-file=" + file.string();
}

}  // namespace ovp::test
