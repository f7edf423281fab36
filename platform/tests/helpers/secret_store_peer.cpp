// Runs the secret store against whatever Secret Service the session it is started in offers, and
// prints one line per step ("store Ok"); the test that starts it sets up that session. Exit code 0
// when every step gave what the first argument expects:
//   roundtrip   store, read back, replace, clear: a working service
//   unsaved     the store is refused (NoService or Failed) and nothing can be read back
//   silent      plays a Secret Service that takes every call and never answers; then runs
//               "unsaved" against it, which must come back after the store's time-out
#include <gio/gio.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/secrets/KeyringSecretStore.h"

namespace {

const char* Name(ovp::SecretResult r)
{
    switch (r) {
    case ovp::SecretResult::Ok:
        return "Ok";
    case ovp::SecretResult::NotFound:
        return "NotFound";
    case ovp::SecretResult::NoService:
        return "NoService";
    case ovp::SecretResult::Failed:
        return "Failed";
    }
    return "?";
}

// Owns the Secret Service's bus name and swallows every call addressed to it.
GDBusMessage* Swallow(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer)
{
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
        g_strcmp0(g_dbus_message_get_interface(message), "org.freedesktop.DBus.Peer") != 0) {
        g_object_unref(message);
        return nullptr;
    }
    return message;
}

bool OwnSilentService()
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::printf("bus %s\n", error->message);
        g_error_free(error);
        return false;
    }
    // A connection of its own: the store's calls go out on the process's shared connection, and
    // the filter must see them arrive at the service, not leave the client.
    GDBusConnection* service =
        g_dbus_connection_new_for_address_sync(g_getenv("DBUS_SESSION_BUS_ADDRESS"),
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, &error);
    if (!service) {
        std::printf("service %s\n", error->message);
        g_error_free(error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        service, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.secrets", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!reply) {
        std::printf("name %s\n", error->message);
        g_error_free(error);
        return false;
    }
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    g_dbus_connection_add_filter(service, Swallow, nullptr, nullptr);
    g_object_unref(bus);
    std::printf("silent service %s\n", answer == 1 ? "owns the name" : "could not own the name");
    return answer == 1;  // the connection stays open for the life of the process
}

bool Expect(const char* step, ovp::SecretResult got, ovp::SecretResult want)
{
    std::printf("%s %s\n", step, Name(got));
    return got == want;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    // Generous for a real service on a loaded machine; short where the time-out is the point.
    ovp::KeyringSecretStore store(mode == "roundtrip" ? std::chrono::seconds(20) : std::chrono::seconds(2));
    using R = ovp::SecretResult;
    bool ok = true;
    std::string got;
    if (mode == "roundtrip") {
        const std::string first = "계좌 비밀번호 pw#1";
        ok &= Expect("store", store.store("OVE1", "broker.password", first), R::Ok);
        ok &= Expect("lookup", store.lookup("OVE1", "broker.password", got), R::Ok);
        ok &= got == first;
        ok &= Expect("replace", store.store("OVE1", "broker.password", "second"), R::Ok);
        ok &= Expect("lookup-replaced", store.lookup("OVE1", "broker.password", got), R::Ok);
        ok &= got == "second";
        ok &= Expect("lookup-other-program", store.lookup("OV2", "broker.password", got), R::NotFound);
        ok &= got.empty();
        ok &= Expect("clear", store.clear("OVE1", "broker.password"), R::Ok);
        ok &= Expect("lookup-cleared", store.lookup("OVE1", "broker.password", got), R::NotFound);
        ok &= Expect("clear-again", store.clear("OVE1", "broker.password"), R::Ok);
        // The process-wide store too; it ends among the statics after main returns, and the
        // process must still end cleanly (the test checks the exit code).
        ok &= Expect("lookup-process-store", ovp::CurrentSecretStore().lookup("OVE1", "broker.password", got),
                     R::NotFound);
    } else if (mode == "unsaved" || mode == "silent") {
        if (mode == "silent" && !OwnSilentService())
            return 1;
        auto none = [](R r) { return r == R::NoService || r == R::Failed; };
        R r = store.store("OVE1", "broker.password", "x");
        std::printf("store %s\n", Name(r));
        ok &= none(r);
        r = store.lookup("OVE1", "broker.password", got);
        std::printf("lookup %s\n", Name(r));
        ok &= r != R::Ok && got.empty();
    } else {
        std::fprintf(stderr, "usage: secret_store_peer roundtrip|unsaved|silent\n");
        return 2;
    }
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
