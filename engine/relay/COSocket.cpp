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
                             loggedOn_ = false;
                             SendPacket(LogonPacket(memberSeq_));
                         },
                     .frame = [this](std::string_view utf8) { OnFrame(utf8); },
                     .connectFailed = std::move(connectFailed),
                     .lost =
                         [this](ov::RelayTransport::Lost) {
                             if (!loggedOn_)
                                 kLog.info("relay server ended the session before answering the logon");
                             loggedOn_ = false;
                             if (reached_)
                                 reached_(false);
                         },
                 },
                 receiveLimit),
      outbox_(std::move(outboxFile))
{}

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
    return transport_.Connect(host, port);
}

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
        const int n = SendNow(packet.GetText());
        if (n >= 0)
            return n;
        loggedOn_ = false;
    }
    outbox_.Keep(packet.GetText());
    return 0;
}

void COSocket::SendKept()
{
    auto kept = outbox_.TakeAll();
    if (kept.empty())
        return;
    kLog.info("%zu reports kept for the relay server sent after its logon", kept.size());
    while (!kept.empty()) {
        if (SendNow(kept.front()) < 0) {
            // The connection went meanwhile: the rest waits for the next logon, still in order.
            loggedOn_ = false;
            for (const auto& text : kept)
                outbox_.Keep(text);
            return;
        }
        kept.pop_front();
    }
}

void COSocket::OnFrame(std::string_view utf8)
{
    auto packet = std::make_unique<ov::EnginePacket>(ov::RelayFramer::ToEnginePacket(utf8));
    const ov::PacketKind kind = packet->GetGBN();
    if (!IsRelayInKind(kind)) {
        dropped_.warn(kLog.name(), "relay packet of kind %d dropped", ov::ToInt(kind));
        return;
    }
    if (kind == ov::kind::kEngineLogon && !loggedOn_) {
        loggedOn_ = true;
        SendKept();
        if (loggedOn_ && reached_)
            reached_(true);
    }
    dispatch_(std::move(packet));
}

}  // namespace ove
