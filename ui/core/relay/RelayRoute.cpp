#include "ui/core/relay/RelayRoute.h"

#include "platform/text/TextCompare.h"

namespace ovui {

RelayRoute RouteRelayPacket(const ov::Packet& p, bool viewExists, bool playerExists, std::u16string_view linkCodes)
{
    RelayRoute r;
    switch (const int kind = p.GetGBN()) {
    case 3003:
    case 3011:
    case 3013:
    case 3015:
    case 4000:
    case 4001:
    case 6501:
    case 8102:
        r.view = true;
        break;
    case 3001:
    case 3018:
        r.player = playerExists;
        break;
    case 3025:
    case 900000:
        r.link = true;
        break;
    case 8004:
        r.live = true;
        break;
    case 8007:
        r.consent = true;
        break;
    case 2002: {
        const auto res = p.GetTag("RES");
        if (res == u"JIF") {
            r.hub = true;
        } else if (ovp::EqualsNoCase(res, u"HOGA") || ovp::EqualsNoCase(res, u"JHO") ||
                   ovp::EqualsNoCase(res, u"UHO") || ovp::EqualsNoCase(res, u"YK")) {
            r.view = true;
        } else {
            r.view = viewExists;
            // An empty code occurs in every list, as the original's substring search has it.
            r.link = linkCodes.find(p.GetTag("STKCD")) != std::u16string_view::npos;
            r.hub = true;
        }
        break;
    }
    default:
        (void)kind;
        r.hub = true;
        break;
    }
    return r;
}

ov::Packet RelayLoginPacket(int memberSeq)
{
    ov::Packet p(1);
    p.AddTag("ID", u"");
    p.AddTagInt64("VER", 2);
    p.AddTagInt64("OVSEQ", memberSeq);
    p.AddTagInt64("MOBILE", 2);
    return p;
}

}  // namespace ovui
