#pragma once
// A secret store for tests: keeps secrets in memory, and can play a desktop without a Secret
// Service (every call then gives NoService and nothing is kept). Any thread.
#include <map>
#include <mutex>
#include <utility>

#include "platform/secrets/SecretStore.h"

namespace ovp {

class MemorySecretStore final : public SecretStore {
public:
    void setServiceAvailable(bool available)
    {
        std::lock_guard lock(mutex_);
        available_ = available;
    }

    SecretResult store(std::string_view program, std::string_view name, std::string_view secret) override
    {
        std::lock_guard lock(mutex_);
        if (!available_)
            return SecretResult::NoService;
        secrets_[{std::string(program), std::string(name)}] = std::string(secret);
        return SecretResult::Ok;
    }

    SecretResult lookup(std::string_view program, std::string_view name, std::string& secret) override
    {
        std::lock_guard lock(mutex_);
        secret.clear();
        if (!available_)
            return SecretResult::NoService;
        auto it = secrets_.find({std::string(program), std::string(name)});
        if (it == secrets_.end())
            return SecretResult::NotFound;
        secret = it->second;
        return SecretResult::Ok;
    }

    SecretResult clear(std::string_view program, std::string_view name) override
    {
        std::lock_guard lock(mutex_);
        if (!available_)
            return SecretResult::NoService;
        secrets_.erase({std::string(program), std::string(name)});
        return SecretResult::Ok;
    }

private:
    std::mutex mutex_;
    bool available_ = true;
    std::map<std::pair<std::string, std::string>, std::string> secrets_;
};

}  // namespace ovp
