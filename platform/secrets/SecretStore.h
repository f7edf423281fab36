#pragma once
// Keeps the passwords the user asks the system to remember, in the desktop's Secret Service rather
// than the program's files. Where no service answers, nothing is saved and the result says so; the
// caller then asks for the password next time. Calls may block up to the store's time-out, so make
// them where a short wait is fine (a login, a settings dialog). Secrets are never logged.
#include <string>
#include <string_view>

namespace ovp {

enum class SecretResult {
    Ok,         // stored, found or cleared
    NotFound,   // lookup: no secret under that program and name
    NoService,  // no Secret Service answered (no session bus, no service, or no answer in time)
    Failed,     // the service answered but refused (a locked keyring whose unlock was declined)
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // A secret is filed under the program ("OVE1") and a name within it ("broker.password").
    virtual SecretResult store(std::string_view program, std::string_view name, std::string_view secret) = 0;
    // On Ok `secret` holds the secret; otherwise it is left empty.
    virtual SecretResult lookup(std::string_view program, std::string_view name, std::string& secret) = 0;
    // Ok also when there was nothing to clear.
    virtual SecretResult clear(std::string_view program, std::string_view name) = 0;
};

// The store in force: the desktop Secret Service unless a test installed another.
SecretStore& CurrentSecretStore();
// Installs a store for the whole process (tests only); nullptr restores the real one.
void SetSecretStoreForTesting(SecretStore* store);

}  // namespace ovp
