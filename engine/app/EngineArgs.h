#pragma once
// The engine's command line: "OVE1 <relay host> <relay port> <member seq> [restart]".
// The user interface builds it; three tokens at least, else the engine ends silently. Every token
// is checked against its range, so a malformed line is refused instead of read past its end.
// The per-run token that the user interface must present on the link comes only from the
// environment variable OVE1_UI_TOKEN: /proc/PID/environ is readable by the same user alone, while
// the command line is readable by every local user. A "--ui-token=T" argument is skipped unused.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ove {

struct EngineArgs {
    std::string host;
    int port = 8484;
    int memberSeq = 0;
    bool restart = false;             // the fourth token is exactly "1"
    std::string uiToken;              // empty: no user interface is trusted
    bool tokenOnCommandLine = false;  // a "--ui-token=" argument was given (and ignored)
};

// `args` are the tokens after the program name. `envToken` is OVE1_UI_TOKEN's value or null.
std::optional<EngineArgs> ParseEngineArgs(const std::vector<std::string>& args, const char* envToken);

}  // namespace ove
