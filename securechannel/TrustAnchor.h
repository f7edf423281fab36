// The one CA certificate (PEM) that server certificates must chain to, and the ordered checks of
// a server certificate against it. The anchor is process-wide and set by the library's caller
// before the first handshake; Set and Check may run on different threads.
// There is no host-name check: any certificate that the anchor issued is accepted, as the
// broker's protocol has it. The fix lies with the server side, which decides what the anchor
// issues; a client-side check would refuse servers whose names the protocol never promised.
#pragma once

#include "securechannel/CyphaneCtx.h"

#include <string>

namespace cyphane {

class TrustAnchor {
public:
    static void Set(const char* pem, std::size_t len);

    // Runs the checks in the order that gives the first failing check's code: -1017 anchor,
    // -1006 unreadable, -1020 self-issued, -1013 anchor signature, -1014 not issued by the
    // anchor, -1012 anchor validity, -1011 certificate validity. On 0, parsed holds the
    // server's certificate.
    static int Check(const std::string& serverPem, X509Ptr& parsed);

    static X509Ptr ParsePem(const std::string& pem);
};

}  // namespace cyphane
