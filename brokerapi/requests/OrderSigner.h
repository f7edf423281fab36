#pragma once
// What the request core needs of the certificate module to sign a request: whether a certificate
// is ready, and the signature of the bytes after the TR header. The certificate module implements
// it; tests use a fake. Called on the manager's thread.
#include "brokerapi/frames/WireFrame.h"

namespace vexa {

class OrderSigner {
public:
    virtual ~OrderSigner() = default;
    virtual bool Ready() const = 0;
    // The signature bytes to append; false when signing failed.
    virtual bool Sign(ByteView data, Bytes& signature) = 0;
};

}  // namespace vexa
