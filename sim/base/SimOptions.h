// The ovsim command line: "--name value" pairs (and bare "--flag"). Each server asks for its own
// options; whatever nobody asked for is reported as unknown by Unused().
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class SimOptions {
public:
    SimOptions(int argc, char** argv);

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    std::optional<std::string> Get(const std::string& name);
    // A port option: nothing when absent, 0 asks for an ephemeral port; a bad value is an error.
    std::optional<std::uint16_t> Port(const std::string& name);
    std::vector<std::string> Unused() const;

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> used_;
    std::string error_;
};
