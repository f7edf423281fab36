#include "platform/secrets/KeyringSecretStore.h"

#include "platform/dynlib/DynamicLibrary.h"
#include "platform/log/Log.h"

namespace ovp {
namespace {

using MakeStore = SecretStore* (*)(long long timeoutMs);

// The keyring library beside this one (both stand in the program's folder), loaded once for the
// process and never unloaded: GLib's types and threads, once registered, stay for its life.
MakeStore KeyringLibrary()
{
    static const MakeStore make = []() -> MakeStore {
        // Never closed, not even by the statics' destructors at exit: the process-wide store
        // (CurrentSecretStore) is destroyed among them, later, and its code is the library's.
        static auto* const library = new DynamicLibrary;
        MakeStore f = nullptr;
        if (!library->openBesidePlatform("libovkeyring.so") ||
            !(f = library->function<MakeStore>("ovkeyring_make_store"))) {
            log::kPlatform.warn("keyring: %s", library->error().c_str());
            return nullptr;
        }
        return f;
    }();
    return make;
}

}  // namespace

KeyringSecretStore::KeyringSecretStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

KeyringSecretStore::~KeyringSecretStore() = default;

SecretStore* KeyringSecretStore::service()
{
    std::call_once(made_, [this] {
        if (const MakeStore make = KeyringLibrary())
            service_.reset(make(static_cast<long long>(timeout_.count())));
    });
    return service_.get();
}

SecretResult KeyringSecretStore::store(std::string_view program, std::string_view name, std::string_view secret)
{
    SecretStore* s = service();
    return s ? s->store(program, name, secret) : SecretResult::NoService;
}

SecretResult KeyringSecretStore::lookup(std::string_view program, std::string_view name, std::string& secret)
{
    secret.clear();
    SecretStore* s = service();
    return s ? s->lookup(program, name, secret) : SecretResult::NoService;
}

SecretResult KeyringSecretStore::clear(std::string_view program, std::string_view name)
{
    SecretStore* s = service();
    return s ? s->clear(program, name) : SecretResult::NoService;
}

}  // namespace ovp
