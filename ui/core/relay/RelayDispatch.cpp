/*
 * Takes ownership of each relay packet, asks RouteRelayPacket for its receivers and hands it on.
 * Live-broadcast requests and consent texts are consumed here instead and change state_, which the
 * application reads through State. A request also drives the main window and the program link.
 */
#include "ui/core/relay/RelayDispatch.h"

#include "common/packet/PacketTags.h"
#include "ui/core/live/CLiveLink.h"
#include "ui/core/relay/RelayRoute.h"

namespace ovui {

RelayDispatch::RelayDispatch(Targets& targets, Live& live, CLiveLink& program, int memberSeq)
    : targets_(targets), live_(live), program_(program), memberSeq_(memberSeq)
{}

void RelayDispatch::Deliver(std::unique_ptr<ov::Packet> packet)
{
    if (!packet)
        return;
    // The local shared pointer keeps the code text alive while the router reads it through a view.
    const auto codes = targets_.LinkCodes();
    const RelayRoute r = RouteRelayPacket(*packet, targets_.ViewExists(), targets_.PlayerExists(),
                                          codes ? std::u16string_view(*codes) : std::u16string_view());
    // The router sets live or consent alone, so returning early skips no other receiver.
    if (r.live) {
        OnLiveRequest(*packet);
        return;
    }
    if (r.consent) {
        OnConsent(*packet);
        return;
    }
    // Copies first, the packet itself to the last receiver it goes to.
    const int receivers = int(r.hub) + int(r.view) + int(r.link) + int(r.player);
    // A quote for view, link and hub starts at 3: the view and link get copies as the count falls
    // to 2 and 1, and the hub gets the original at 0. With no receivers the packet is freed on
    // return.
    int left = receivers;
    auto next = [&]() { return --left == 0 ? std::move(packet) : std::make_unique<ov::Packet>(*packet); };
    if (r.view)
        targets_.ToView(next());
    if (r.link)
        targets_.ToLink(next());
    if (r.player)
        targets_.ToPlayer(next());
    if (r.hub)
        targets_.ToHub(next());
}

void RelayDispatch::OnLiveRequest(const ov::Packet& p)
{
    // Every STAT other than START counts as a stop.
    if (p.GetTag(ov::tag::STAT) != u"START") {
        state_.running = 0;
        program_.End();
        live_.StopBroadcast();
        return;
    }
    live_.RestoreNotTopmost();
    state_.eventSeq = static_cast<int>(p.GetTagInt64(ov::tag::EVT_SEQ, 0));
    // A request without CONFIRM reads as 0 and starts unasked. A refusal answers the relay with
    // STOP under the event number just stored, and returns before running is set or the program
    // started.
    if (p.GetTagInt64(ov::tag::CONFIRM, 0) != 0 && !live_.AskConsent()) {
        ov::Packet stop(ov::kind::kLiveStopped);
        stop.AddTagInt64(ov::tag::MBRNO, memberSeq_);
        stop.AddTagInt64(ov::tag::EVT_SEQ, state_.eventSeq);
        stop.AddTag(ov::tag::STAT, u"STOP");
        live_.SendToRelay(stop);
        return;
    }
    live_.BringToFrontTopmost();
    state_.running = 1;
    live_.MoveChildWindows();
    program_.Start(state_.running);
}

void RelayDispatch::OnConsent(const ov::Packet& p)
{
    state_.eventSeq = static_cast<int>(p.GetTagInt64(ov::tag::EVT_SEQ, 0));
    state_.agree = p.GetTag(ov::tag::AGREE);
    state_.disagree = p.GetTag(ov::tag::DISAGREE);
    state_.disabled = p.GetTag(ov::tag::DISABLED);
    live_.MoveChildWindows();
}

}  // namespace ovui
