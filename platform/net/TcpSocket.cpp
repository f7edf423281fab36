#include "platform/net/TcpSocket.h"

#include "platform/dynlib/DynamicLibrary.h"
#include "platform/log/Log.h"

namespace ovp {
namespace {

using MakeSocket = TcpSocket* (*)(int security, QObject* parent);
using SupportsTls = bool (*)();

struct NetworkLibrary {
    DynamicLibrary library;
    MakeSocket make = nullptr;
    SupportsTls supportsTls = nullptr;
};

// The library beside this one, loaded once for the process by whichever thread connects first,
// and never unloaded: Qt Network's types and threads, once registered, stay for its life.
NetworkLibrary* Library()
{
    static NetworkLibrary* const loaded = [] {
        auto* l = new NetworkLibrary;
        if (!l->library.openBesidePlatform("libovnet.so") ||
            !(l->make = l->library.function<MakeSocket>("ovnet_make_socket")) ||
            !(l->supportsTls = l->library.function<SupportsTls>("ovnet_supports_tls"))) {
            log::kPlatform.warn("network: %s", l->library.error().c_str());
            delete l;
            return static_cast<NetworkLibrary*>(nullptr);
        }
        return l;
    }();
    return loaded;
}

}  // namespace

TcpSocket* TcpSocket::make(Security security, QObject* parent)
{
    NetworkLibrary* l = Library();
    return l ? l->make(int(security), parent) : nullptr;
}

bool TcpSocket::supportsTls()
{
    NetworkLibrary* l = Library();
    return l && l->supportsTls();
}

}  // namespace ovp
