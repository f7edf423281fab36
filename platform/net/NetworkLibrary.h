#pragma once
// The network library beside the platform library (libovnet.so: the sockets on Qt Network, the
// HTTP transfers on libcurl), loaded once for the process by whichever thread needs it first and
// never unloaded: Qt Network's types and threads, once registered, stay for its life. Its entry
// points, or none when it cannot be loaded (logged once). Any thread.
#include <QObject>

namespace ovp {

class TcpSocket;
struct HttpTransfer;

struct NetworkLibraryEntries {
    TcpSocket* (*makeSocket)(int security, QObject* parent) = nullptr;
    bool (*supportsTls)() = nullptr;
    void (*httpTransfer)(HttpTransfer* transfer) = nullptr;
};
const NetworkLibraryEntries* NetworkLibrary();

}  // namespace ovp
