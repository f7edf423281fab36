#include "platform/secrets/SecretStore.h"

#include "platform/secrets/KeyringSecretStore.h"
#include "platform/services/CurrentService.h"

namespace ovp {
namespace {
SecretStore& Real()
{
    static KeyringSecretStore real;
    return real;
}
CurrentService<SecretStore> g_service(&Real);
}  // namespace

SecretStore& CurrentSecretStore()
{
    return g_service.get();
}

void SetSecretStoreForTesting(SecretStore* store)
{
    g_service.setForTesting(store);
}

}  // namespace ovp
