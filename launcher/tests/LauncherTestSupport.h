#pragma once
// What the launcher's tests share: a program folder of their own (inside the build tree, so the
// launcher can be hard-linked into it), files written and read whole, and ovsim's web server with
// its update site publishing a stand-in program that records how it was started.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "sim/web/UpdateSite.h"
#include "sim/web/WebServer.h"

namespace ov2run::test {
namespace fs = std::filesystem;

inline void Write(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A stand-in for the user-interface program: it writes its arguments, one a line, into
// "started.txt" beside itself. `version` tells one published copy from another.
inline std::string StandIn(const std::string& version)
{
    return "#!/bin/sh\n# " + version + "\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/started.txt\"\n";
}

// Whether a stand-in started from `folder` still runs: it works in the folder on its own time,
// after whatever started it has moved on or ended, so a test waits for it before removing the
// folder. The shell runs it with the script's path as its second argument; one that has ended
// (reaped or not) shows no arguments.
inline bool StandInRuns(const fs::path& folder)
{
    const std::string script = std::string(1, '\0') + (folder / "OV2").string() + '\0';
    std::error_code ec;
    for (fs::directory_iterator e("/proc", ec), end; !ec && e != end; e.increment(ec))
        if (Read(e->path() / "cmdline").find(script) != std::string::npos)
            return true;
    return false;
}

// A fresh folder below the build's bin folder (same file system as the programs).
inline fs::path FreshFolder(const std::string& name)
{
    const char* bin = std::getenv("OV_BIN_DIR");
    fs::path base = bin ? fs::path(bin) / ".." / "launcher-tmp" : fs::temp_directory_path();
    fs::path folder = base / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return fs::canonical(folder);
}

// The server's threads answer through the update site's routes: they end before the site does.
struct Site {
    Site(std::uint16_t relayPort = 8484)
        : server(std::make_unique<WebServer>(WebOptions{})), web(*server),
          update(web, UpdateSiteOptions{.relayPort = relayPort})
    {}
    ~Site() { server.reset(); }
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;
    std::unique_ptr<WebServer> server;
    WebServer& web;
    UpdateSite update;
};

}  // namespace ov2run::test
