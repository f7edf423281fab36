#pragma once
// OV2's command line, as the launcher passes it: "OV2 <relay host> <relay port> <member seq>".
// Fewer than three tokens ends the program without a window; a port or member number that is not
// a number reads as 0; tokens after the third are not used. A host longer than a DNS name, or one
// with control characters, is refused like a missing token (it goes into the engine's argument
// vector and the relay connect).
#include <optional>
#include <string>
#include <vector>

namespace ovui {

struct COV2Args {
    std::string relayHost;
    int relayPort = 8484;
    int memberSeq = 0;
};

// `args` are the tokens after the program name.
std::optional<COV2Args> ParseCommandLine(const std::vector<std::string>& args);

}  // namespace ovui
