#include "platform/secrets/SecretStore.h"

#include <atomic>

#include "platform/secrets/KeyringSecretStore.h"

namespace ovp {
namespace {
std::atomic<SecretStore*> g_testStore{nullptr};
}

SecretStore& CurrentSecretStore()
{
    if (SecretStore* s = g_testStore.load())
        return *s;
    static KeyringSecretStore real;
    return real;
}

void SetSecretStoreForTesting(SecretStore* store) { g_testStore.store(store); }

}  // namespace ovp
