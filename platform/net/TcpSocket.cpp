/*
 * Forwards both calls to the network library's entry points; without that library there is no
 * socket and no TLS.
 */
#include "platform/net/TcpSocket.h"

#include "platform/net/NetworkLibrary.h"

namespace ovp {

TcpSocket* TcpSocket::make(Security security, QObject* parent)
{
    const NetworkLibraryEntries* l = NetworkLibrary();
    return l ? l->makeSocket(int(security), parent) : nullptr;
}

bool TcpSocket::supportsTls()
{
    const NetworkLibraryEntries* l = NetworkLibrary();
    return l && l->supportsTls();
}

}  // namespace ovp
