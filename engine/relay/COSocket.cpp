/*
 * Runs the engine's session with the relay server and decides for each packet whether it goes out
 * now or waits in the outbox. A connect sends the logon, its answer sets loggedOn_ and releases
 * the kept reports, and written-byte notices then remove them from the outbox. Throughout,
 * inFlight_ must describe the front of the outbox, entry for entry.
 */
#include "engine/relay/COSocket.h"

#include <cstdio>

#include "common/link/PacketKinds.h"
#include "common/packet/PacketTags.h"
#include "engine/EngineLog.h"
#include "platform/text/Codepage.h"

namespace ove {

COSocket::COSocket(int memberSeq, Dispatch dispatch, ConnectFailed connectFailed, std::size_t receiveLimit,
                   std::filesystem::path outboxFile)
    : memberSeq_(memberSeq), dispatch_(std::move(dispatch)),
      transport_("OVE1",
                 ov::RelayTransport::Events{
                     .connected =
                         [this] {
                             // A new connection has carried none of the kept reports, so the old
                             // marks go before the logon is sent.
                             loggedOn_ = false;
                             inFlight_.clear();
                             SendPacket(LogonPacket(memberSeq_));
                         },
                     .frame = [this](std::string_view utf8) { OnFrame(utf8); },
                     .connectFailed = std::move(connectFailed),
                     .lost =
                         [this](ov::RelayTransport::Lost) {
                             if (!loggedOn_)
                                 kLog.info("relay server ended the session before answering the logon");
                             loggedOn_ = false;
                             // What the socket had not taken whole waits for the next logon.
                             inFlight_.clear();
                             // Runs after the state is reset, so the callback already sees
                             // IsLoggedOn as false.
                             if (reached_)
                                 reached_(false);
                         },
                 },
                 receiveLimit),
      outbox_(std::move(outboxFile))
{
    // The callbacks capture this, so the object must stay at one address while the transport can
    // call them.
    transport_.OnWritten([this](std::uint64_t upTo) { OnWritten(upTo); });
}

bool COSocket::IsRelayInKind(ov::PacketKind kind)
{
    return ov::link::IsRelayToEngineKind(kind);
}

ov::EnginePacket COSocket::LogonPacket(int memberSeq)
{
    ov::EnginePacket p(ov::kind::kEngineLogon);
    p.AddTagInt64(ov::tag::OVSEQ, memberSeq);
    p.AddTag(ov::tag::SF, "OVE1");
    return p;
}

int COSocket::ConnectServer(const std::string& host, int port)
{
    loggedOn_ = false;
    inFlight_.clear();
    return transport_.Connect(host, port);
}

// The byte count returned is that of the UTF-8 frame, not of the CP949 text.
int COSocket::SendNow(const std::string& cp949)
{
    return transport_.SendFrame(ovp::Cp949ToUtf8(cp949));
}

int COSocket::SendPacket(const ov::EnginePacket& packet)
{
    const ov::PacketKind kind = packet.GetGBN();
    if (kind == ov::kind::kEngineLogon || kind == ov::kind::kKeepAlive)
        return SendNow(packet.GetText());
    // Nothing goes ahead of what was kept: the relay replays the reports in the order they came.
    if (loggedOn_ && outbox_.Size() == 0) {
        // A packet sent on this path never enters the outbox; if the send fails, it falls through
        // and is kept there.
        const int n = SendNow(packet.GetText());
        if (n >= 0)
            return n;
        loggedOn_ = false;
        inFlight_.clear();
    }
    // Kept behind the others; while the kept ones are on their way, it follows them at once.
    if (!outbox_.Keep(packet.GetText()) && !inFlight_.empty())
        inFlight_.pop_front();  // the oldest went to make room (it was on its way already)
    if (loggedOn_)
        SendKept();
    return 0;
}

// Starts after the reports already in flight: with 5 kept and 2 in flight it sends from index 2,
// so none goes twice on one connection.
void COSocket::SendKept()
{
    const auto& kept = outbox_.Kept();
    for (std::size_t i = inFlight_.size(); i < kept.size(); ++i) {
        if (SendNow(kept[i]) < 0) {
            // The connection went meanwhile: everything kept waits for the next logon, in order.
            loggedOn_ = false;
            inFlight_.clear();
            return;
        }
        // Records the stream position at which this report ends, which OnWritten compares with the
        // bytes taken.
        inFlight_.push_back(transport_.Queued());
    }
}

void COSocket::OnWritten(std::uint64_t upTo)
{
    std::size_t whole = 0;
    // With ends 120, 250 and 400 and upTo 300, two reports are whole; the third stays in both
    // queues.
    while (whole < inFlight_.size() && inFlight_[whole] <= upTo)
        ++whole;
    if (whole == 0)
        return;
    inFlight_.erase(inFlight_.begin(), inFlight_.begin() + static_cast<std::ptrdiff_t>(whole));
    // Must drop the same number as was erased from inFlight_, or later marks would stand for the
    // wrong reports.
    outbox_.Drop(whole);
}

void COSocket::OnFrame(std::string_view utf8)
{
    auto packet = std::make_unique<ov::EnginePacket>(ov::RelayFramer::ToEnginePacket(utf8));
    const ov::PacketKind kind = packet->GetGBN();
    if (!IsRelayInKind(kind)) {
        dropped_.warn(kLog.name(), "relay packet of kind %d dropped", ov::ToInt(kind));
        return;
    }
    // Only the first answer on a connection releases the outbox; a later packet of this kind is
    // just dispatched.
    if (kind == ov::kind::kEngineLogon && !loggedOn_) {
        loggedOn_ = true;
        if (outbox_.Size() > 0)
            kLog.info("%zu reports kept for the relay server sent after its logon", outbox_.Size());
        SendKept();
        // SendKept clears loggedOn_ when a send fails, hence the second look before reporting the
        // session up.
        if (loggedOn_ && reached_)
            reached_(true);
    }
    // The logon answer is dispatched too, after the kept reports were sent and reached_ was
    // called.
    dispatch_(std::move(packet));
}

}  // namespace ove
