// One simulated peer inside ovsim (or a test): it listens on loopback from construction until
// destruction and serves its clients on threads of its own.
#pragma once

#include <cstdint>
#include <string>

class SimServer {
public:
    virtual ~SimServer() = default;
    virtual std::string Name() const = 0;
    virtual std::uint16_t Port() const = 0;
};
