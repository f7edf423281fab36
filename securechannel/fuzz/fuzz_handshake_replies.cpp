// Feeds arbitrary server replies to the three reply readers and to the digest-header parser.
// The first byte picks the target; for the readers the rest is either the whole message or only
// its text behind a correct HAS-160 header, so the fuzzer reaches the field parsers as well.
#include "securechannel/ClientHandshake.h"
#include "securechannel/CyphaneS.h"
#include "securechannel/DigestHeader.h"
#include "securechannel/TrustAnchor.h"
#include "sim/broker/FixtureCertificates.h"
#include "sim/broker/HandshakeMessage.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace cyphane;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const BrokerIdentity broker = FixtureCertificates::MakeBroker();
    const std::string pem = broker.authority.CertPem();
    TrustAnchor::Set(pem.data(), pem.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 20000)
        return 0;
    const int target = data[0] % 4;
    const bool wrap = data[0] & 0x80;
    std::string message(reinterpret_cast<const char*>(data + 1), size - 1);
    if (wrap)
        message = HandshakeMessage::Wrap(message);
    const int len = static_cast<int>(message.size());
    CyphaneCtx ctx;
    switch (target) {
    case 0:
        ctx.state = CY_STATE_HELLO_WRITTEN;
        ClientHandshake::HelloRe(ctx, message.data(), len);
        break;
    case 1:
        ctx.state = CY_STATE_ID_WRITTEN;
        ClientHandshake::IdRe(ctx, message.data(), len);
        break;
    case 2:
        ctx.state = CY_STATE_SESSION_WRITTEN;
        ClientHandshake::PwdRe(ctx, message.data(), len);
        break;
    default: {
        std::vector<std::uint8_t> out(message.size() + 1);
        int textLen = 0;
        DigestRecord record;
        DigestHeader::ParseDigestHeader(out.data(), static_cast<int>(out.size()), textLen, record,
                                        reinterpret_cast<const std::uint8_t*>(message.data()), len);
        DigestHeader::ParseLengthField(message.data(), message.size());
    }
    }
    return 0;
}
