/*
 * Decides from a packet's kind, and for quotes also from its RES and stock code, which receivers
 * get it. It also builds the login and the stock snapshot request. Nothing is kept between calls:
 * the caller passes in which windows exist and which codes the link holds, and acts on the flags
 * returned.
 */
#include "ui/core/relay/RelayRoute.h"

#include "common/packet/PacketTags.h"
#include "platform/text/TextCompare.h"

namespace ovui {

RelayRoute RouteRelayPacket(const ov::Packet& p, bool viewExists, bool playerExists, std::u16string_view linkCodes)
{
    RelayRoute r;
    switch (const ov::PacketKind kind = p.GetGBN()) {
    case ov::kind::kStockSnapshot:
    case ov::kind::kChartData:
    case ov::kind::kMaterial:
    case ov::kind::kMiniChart:
    case ov::kind::kAnnouncement:
    case ov::kind::kWebPage:
    case ov::kind::kTraining:
    case ov::kind::kChartDrawings:
        r.view = true;
        break;
    case ov::kind::kReplayDay:
    case ov::kind::kReplayData:
        // Without a player every flag stays false, so the replay packet is dropped.
        r.player = playerExists;
        break;
    case ov::kind::kBalanceQuotes:
    case ov::kind::kKeepAlive:
        r.link = true;
        break;
    case ov::kind::kLiveRequest:
        r.live = true;
        break;
    case ov::kind::kLiveConsent:
        r.consent = true;
        break;
    case ov::kind::kQuote: {
        const auto res = p.GetTag(ov::tag::RES);
        // JIF must match exactly, while the names below match in any letter case. A RES that
        // matches none of them falls through to the last branch.
        if (res == u"JIF") {
            r.hub = true;
        } else if (ovp::EqualsNoCase(res, u"HOGA") || ovp::EqualsNoCase(res, u"JHO") ||
                   ovp::EqualsNoCase(res, u"UHO") || ovp::EqualsNoCase(res, u"YK")) {
            r.view = true;
        } else {
            r.view = viewExists;
            // The balance rows' codes are one text searched for the code as a substring, so a
            // quote without a code goes to the link too.
            r.link = linkCodes.find(p.GetTag(ov::tag::STKCD)) != std::u16string_view::npos;
            r.hub = true;
        }
        break;
    }
    default:
        (void)kind;
        // A kind not named above goes to the hub alone.
        r.hub = true;
        break;
    }
    return r;
}

ov::Packet RelayLoginPacket(int memberSeq)
{
    ov::Packet p(ov::kind::kRelayLogin);
    p.AddTag(ov::tag::ID, u"");
    p.AddTagInt64(ov::tag::VER, 2);
    p.AddTagInt64(ov::tag::OVSEQ, memberSeq);
    p.AddTagInt64(ov::tag::MOBILE, 2);
    return p;
}

ov::Packet StockSnapshotRequest(const ov::Packet& stock, std::u16string_view previous)
{
    // The request has the same kind as the snapshots that RouteRelayPacket sends to the view.
    ov::Packet request(ov::kind::kStockSnapshot);
    request.AddTag(ov::tag::SHCODE, ov::Packet::FreeText(stock.GetTag(ov::tag::SHCODE)));
    request.AddTag(ov::tag::P_SHOCODE, ov::Packet::FreeText(previous));
    request.AddTag(ov::tag::MARKET, ov::Packet::FreeText(stock.GetTag(ov::tag::MARKET)));
    request.AddTagInt64(ov::tag::SOC, 1);
    request.AddTagInt64(ov::tag::PXR, 1);
    return request;
}

}  // namespace ovui
