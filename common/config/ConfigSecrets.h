#pragma once
// Where the engine keeps the passwords the user asked to save and the one-restart login copies:
// the desktop's secret store, one item per member and key, never config.dat. `Available` is false
// when the desktop offers no secret service; then nothing is stored and the caller tells the user.
// Implementations are called on the engine's main thread and may block briefly.
#include <optional>
#include <string>
#include <string_view>

namespace ov {

class ConfigSecrets {
public:
    virtual ~ConfigSecrets() = default;
    virtual bool Available() = 0;
    virtual bool Store(std::string_view key, std::string_view value) = 0;
    virtual std::optional<std::string> Lookup(std::string_view key) = 0;
    virtual void Remove(std::string_view key) = 0;
};

}  // namespace ov
