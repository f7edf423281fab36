/*
 * Holds the process-wide choice of secret store; the keyring one is constructed by the first get()
 * that finds no test double set.
 */
#include "platform/secrets/SecretStore.h"

#include "platform/secrets/KeyringSecretStore.h"
#include "platform/services/CurrentService.h"

namespace ovp {
namespace {
CurrentService<SecretStore> g_secrets(&RealService<SecretStore, KeyringSecretStore>);
}  // namespace

SecretStore& CurrentSecretStore()
{
    return g_secrets.get();
}

void SetSecretStoreForTesting(SecretStore* store)
{
    g_secrets.setForTesting(store);
}

}  // namespace ovp
