/*
 * Opens the network library once and looks up its three entry points, all or nothing: one missing
 * name makes the whole load count as failed, and that null result is kept, so later calls neither
 * retry nor log again.
 */
#include "platform/net/NetworkLibrary.h"

#include "platform/dynlib/DynamicLibrary.h"
#include "platform/log/Log.h"

namespace ovp {

const NetworkLibraryEntries* NetworkLibrary()
{
    struct Loaded {
        DynamicLibrary library;
        NetworkLibraryEntries entries;
    };
    // Threads that arrive together wait here for a single load, as the language guards a local
    // static's initialiser.
    static Loaded* const loaded = [] {
        auto* l = new Loaded;
        NetworkLibraryEntries& e = l->entries;
        if (!l->library.openBesidePlatform("libovnet.so") ||
            !(e.makeSocket = l->library.function<decltype(e.makeSocket)>("ovnet_make_socket")) ||
            !(e.supportsTls = l->library.function<decltype(e.supportsTls)>("ovnet_supports_tls")) ||
            !(e.httpTransfer = l->library.function<decltype(e.httpTransfer)>("ovnet_http_transfer"))) {
            log::kPlatform.warn("network: %s", l->library.error().c_str());
            delete l;
            return static_cast<Loaded*>(nullptr);
        }
        return l;
    }();
    return loaded ? &loaded->entries : nullptr;
}

}  // namespace ovp
