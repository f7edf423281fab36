#include "ui/core/relay/COVSocket.h"

#include <QThread>

namespace ovui {

COVSocket::COVSocket(Deliver deliver, Connected connected, std::size_t receiveLimit)
    : deliver_(std::move(deliver)), onConnected_(std::move(connected)),
      transport_("OV2",
                 ov::RelayTransport::Events{
                     .connected =
                         [this] {
                             connected_ = true;
                             if (onConnected_)
                                 onConnected_();
                         },
                     .frame = [this](std::string_view utf8) { OnFrame(utf8); },
                     .connectFailed = [this] { connected_ = false; },
                     .lost = [this](ov::RelayTransport::Lost) { connected_ = false; },
                 },
                 receiveLimit)
{}

COVSocket::~COVSocket()
{
    Close();
}

void COVSocket::Close()
{
    connected_ = false;
    transport_.Close();
}

void COVSocket::Connect(const std::string& host, int port)
{
    connected_ = false;
    transport_.Connect(host, port);
}

int COVSocket::SendPacket(const ov::Packet& packet)
{
    if (!connected_)
        return -1;
    std::string frame = ov::RelayFramer::Encode(packet);
    frame.pop_back();  // the transport ends the frame itself
    const int size = static_cast<int>(frame.size()) + 1;
    if (QThread::currentThread() == thread()) {
        Write(frame);
    } else {
        QMetaObject::invokeMethod(
            this, [this, frame = std::move(frame)] { Write(frame); }, Qt::QueuedConnection);
    }
    return size;
}

void COVSocket::Write(const std::string& frame)
{
    if (transport_.SendFrame(frame) < 0)
        connected_ = transport_.IsConnected();
}

ov::RelayTransport::Tick COVSocket::KeepAliveTick()
{
    const auto tick = transport_.KeepAliveTick();
    connected_ = transport_.IsConnected();
    return tick;
}

void COVSocket::Flush(int timeoutMs)
{
    transport_.Flush(timeoutMs);
}

void COVSocket::OnFrame(std::string_view utf8)
{
    auto packet = std::make_unique<ov::Packet>(ov::RelayFramer::ToPacket(utf8));
    // Bytes before "<PKT>" go; a frame without it is dropped.
    const auto& t = packet->GetText();
    const auto at = t.find(u"<PKT>");
    if (at == std::u16string::npos)
        return;
    if (at > 0) {
        const std::u16string rest = t.substr(at);
        packet->SetText(rest);
    }
    if (deliver_)
        deliver_(std::move(packet));
}

}  // namespace ovui
