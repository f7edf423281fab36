#include "platform/secrets/KeyringSecretStore.h"

#include <dlfcn.h>

#include <filesystem>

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
        Dl_info self{};
        if (::dladdr(reinterpret_cast<void*>(&KeyringLibrary), &self) == 0 || !self.dli_fname) {
            log::kPlatform.warn("keyring: the platform library's own folder is unknown");
            return nullptr;
        }
        // Never closed, not even by the statics' destructors at exit: the process-wide store
        // (CurrentSecretStore) is destroyed among them, later, and its code is the library's.
        static auto* const library = new DynamicLibrary;
        const auto path = std::filesystem::absolute(self.dli_fname).parent_path() / "libovkeyring.so";
        MakeStore f = nullptr;
        if (!library->open(path) || !(f = library->function<MakeStore>("ovkeyring_make_store"))) {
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
