/*
 * Parses the command line once into a name-to-value map, then answers lookups by name. A lookup
 * that finds its name also marks it as used, so Unused() is meaningful only after the lookups are
 * done.
 */
#include "sim/base/SimOptions.h"

#include <cstdlib>

SimOptions::SimOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0 || arg.size() < 3) {
            error_ = "unexpected argument: " + arg;
            return;
        }
        const std::string name = arg.substr(2);
        // The next word is the value unless it starts with "--", so "--port -1" stores "-1", which
        // Port() then refuses.
        if (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0)
            values_[name] = argv[++i];
        else
            values_[name] = "";
    }
}

std::optional<std::string> SimOptions::Get(const std::string& name)
{
    auto it = values_.find(name);
    if (it == values_.end())
        return std::nullopt;
    used_.insert(name);
    return it->second;
}

std::optional<std::uint16_t> SimOptions::Port(const std::string& name)
{
    const auto text = Get(name);
    if (!text)
        return std::nullopt;
    char* end = nullptr;
    const long v = std::strtol(text->c_str(), &end, 10);
    // strtol reads an empty text as 0, hence the separate test; "80x" is refused because end stops
    // at the x.
    if (text->empty() || *end || v < 0 || v > 65535) {
        error_ = "--" + name + " needs a port number (0 for any free port)";
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(v);
}

std::vector<std::string> SimOptions::Unused() const
{
    std::vector<std::string> unused;
    for (const auto& [name, value] : values_)
        if (!used_.count(name))
            unused.push_back("--" + name);
    return unused;
}
