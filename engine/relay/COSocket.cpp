#include "engine/relay/COSocket.h"

#include <cstdio>

#include "common/link/PacketKinds.h"
#include "engine/EngineLog.h"
#include "platform/text/Codepage.h"

namespace ove {

COSocket::COSocket(int memberSeq, Dispatch dispatch, ConnectFailed connectFailed, std::size_t receiveLimit)
    : memberSeq_(memberSeq), dispatch_(std::move(dispatch)),
      transport_("OVE1",
                 ov::RelayTransport::Events{
                     .connected =
                         [this] {
                             SendPacket(LogonPacket(memberSeq_));
                             if (reached_)
                                 reached_(true);
                         },
                     .frame = [this](std::string_view utf8) { OnFrame(utf8); },
                     .connectFailed = std::move(connectFailed),
                     .lost =
                         [this](ov::RelayTransport::Lost) {
                             if (reached_)
                                 reached_(false);
                         },
                 },
                 receiveLimit)
{}

bool COSocket::IsRelayInKind(ov::PacketKind kind)
{
    return ov::link::IsRelayToEngineKind(kind);
}

ov::EnginePacket COSocket::LogonPacket(int memberSeq)
{
    ov::EnginePacket p(ov::kind::kEngineLogon);
    p.AddTagInt64("OVSEQ", memberSeq);
    p.AddTag("SF", "OVE1");
    return p;
}

int COSocket::ConnectServer(const std::string& host, int port)
{
    return transport_.Connect(host, port);
}

int COSocket::SendPacket(const ov::EnginePacket& packet)
{
    return transport_.SendFrame(ovp::Cp949ToUtf8(packet.GetText()));
}

void COSocket::OnFrame(std::string_view utf8)
{
    auto packet = std::make_unique<ov::EnginePacket>(ov::RelayFramer::ToEnginePacket(utf8));
    const ov::PacketKind kind = packet->GetGBN();
    if (!IsRelayInKind(kind)) {
        dropped_.warn(kLog.name(), "relay packet of kind %d dropped", ov::ToInt(kind));
        return;
    }
    dispatch_(std::move(packet));
}

}  // namespace ove
