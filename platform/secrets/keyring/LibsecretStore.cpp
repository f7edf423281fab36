// libovkeyring.so: the secret store on libsecret, in a library of its own so that libsecret,
// GIO and their dependencies are mapped only by a process that asks the keyring something
// (platform/secrets/KeyringSecretStore loads it on the first call), not by every program start.
#include <libsecret/secret.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/secrets/SecretStore.h"

namespace ovp {
namespace {

const SecretSchema* PasswordSchema()
{
    static const SecretSchema schema = {"org.orbantrader.Password",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"program", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// One call in flight. It lives on the heap and is freed by whichever of the waiting thread and
// the completion callback lets go last, so a call abandoned at the time-out never leaves the
// callback writing into a stack frame that is gone.
struct Operation {
    std::atomic<int> refs{2};
    bool done = false;
    gboolean ok = FALSE;
    gchar* password = nullptr;
    GError* error = nullptr;

    void release()
    {
        if (refs.fetch_sub(1) == 1) {
            if (password)
                secret_password_free(password);
            g_clear_error(&error);
            delete this;
        }
    }
};

void OnStored(GObject*, GAsyncResult* result, gpointer data)
{
    auto* op = static_cast<Operation*>(data);
    op->ok = secret_password_store_finish(result, &op->error);
    op->done = true;
    op->release();
}

void OnLookedUp(GObject*, GAsyncResult* result, gpointer data)
{
    auto* op = static_cast<Operation*>(data);
    op->password = secret_password_lookup_finish(result, &op->error);
    op->ok = op->error == nullptr;
    op->done = true;
    op->release();
}

void OnCleared(GObject*, GAsyncResult* result, gpointer data)
{
    auto* op = static_cast<Operation*>(data);
    // FALSE without an error means there was nothing to clear.
    secret_password_clear_finish(result, &op->error);
    op->ok = op->error == nullptr;
    op->done = true;
    op->release();
}

bool FromTheService(const GError* error)
{
    // Errors in libsecret's own domain, and an access the service denied, come from a service
    // that answered; anything else (no bus, no such service, a time-out) means none did.
    return error->domain == secret_error_get_quark() ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED);
}

// Libsecret's shared service object is not meant to be driven from several threads at once.
std::mutex& CallMutex()
{
    static std::mutex m;
    return m;
}

// Runs one asynchronous libsecret call on a main context of its own, so it neither needs nor
// disturbs a GLib loop of the caller's thread, and gives up after `timeout`.
template <typename Start>
SecretResult Run(std::chrono::milliseconds timeout, Start start, std::string* password)
{
    std::lock_guard lock(CallMutex());
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    auto* op = new Operation;
    start(cancellable, op);

    const gint64 deadline = g_get_monotonic_time() + std::chrono::microseconds(timeout).count();
    bool timedOut = false;
    while (!op->done) {
        if (g_get_monotonic_time() >= deadline) {
            timedOut = true;
            break;
        }
        GSource* tick = g_timeout_source_new(50);
        g_source_set_callback(
            tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(tick, context);
        g_main_context_iteration(context, TRUE);
        g_source_destroy(tick);
        g_source_unref(tick);
    }
    if (timedOut) {
        // Let the call see its cancellation and finish; a short grace, then it is abandoned.
        g_cancellable_cancel(cancellable);
        const gint64 grace = g_get_monotonic_time() + 500'000;
        while (!op->done && g_get_monotonic_time() < grace)
            g_main_context_iteration(context, FALSE);
    }

    SecretResult result;
    if (timedOut) {
        result = SecretResult::NoService;
    } else if (op->error) {
        result = FromTheService(op->error) ? SecretResult::Failed : SecretResult::NoService;
    } else if (!op->ok) {
        result = SecretResult::Failed;  // the service declined, as when an unlock prompt is dismissed
    } else if (password) {
        result = op->password ? SecretResult::Ok : SecretResult::NotFound;
        if (op->password)
            password->assign(op->password);
    } else {
        result = SecretResult::Ok;
    }
    op->release();
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return result;
}

class LibsecretStore final : public SecretStore {
public:
    explicit LibsecretStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

    SecretResult store(std::string_view program, std::string_view name, std::string_view secret) override;
    SecretResult lookup(std::string_view program, std::string_view name, std::string& secret) override;
    SecretResult clear(std::string_view program, std::string_view name) override;

private:
    std::chrono::milliseconds timeout_;
};

SecretResult LibsecretStore::store(std::string_view program, std::string_view name, std::string_view secret)
{
    const std::string p(program), n(name);
    std::string s(secret);
    const std::string label = "OrbanTrader " + p + " " + n;
    SecretResult result = Run(
        timeout_,
        [&](GCancellable* cancellable, Operation* op) {
            secret_password_store(PasswordSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), s.c_str(), cancellable,
                                  OnStored, op, "program", p.c_str(), "name", n.c_str(), nullptr);
        },
        nullptr);
    explicit_bzero(s.data(), s.size());  // libsecret keeps its own copy only as long as it needs it
    return result;
}

SecretResult LibsecretStore::lookup(std::string_view program, std::string_view name, std::string& secret)
{
    secret.clear();
    const std::string p(program), n(name);
    return Run(
        timeout_,
        [&](GCancellable* cancellable, Operation* op) {
            secret_password_lookup(PasswordSchema(), cancellable, OnLookedUp, op, "program", p.c_str(), "name",
                                   n.c_str(), nullptr);
        },
        &secret);
}

SecretResult LibsecretStore::clear(std::string_view program, std::string_view name)
{
    const std::string p(program), n(name);
    return Run(
        timeout_,
        [&](GCancellable* cancellable, Operation* op) {
            secret_password_clear(PasswordSchema(), cancellable, OnCleared, op, "program", p.c_str(), "name", n.c_str(),
                                  nullptr);
        },
        nullptr);
}

}  // namespace
}  // namespace ovp

// The library's one entry: a store that waits at most `timeoutMs` for the service; the caller
// owns it.
extern "C" __attribute__((visibility("default"))) ovp::SecretStore* ovkeyring_make_store(long long timeoutMs)
{
    return new ovp::LibsecretStore(std::chrono::milliseconds(timeoutMs));
}
