#pragma once
// The user interface's end of the engine's link in a test process: reassembles the engine's
// copy-data pieces into packets and keeps them, and answers every hand-over as delivered.
#include <mutex>
#include <string>
#include <vector>

#include "common/packet/Packet.h"
#include "engine/link/UiTransport.h"

namespace ove::test {

class RecordingUi final : public UiTransport {
public:
    ovp::Hwnd window;
    bool IsWindow(ovp::Hwnd h) override { return h == window; }
    ovp::Hwnd FindUiWindow() override { return window; }
    bool SendCopyData(ovp::Hwnd, ovp::Hwnd, ovp::WPARAM code, std::string_view bytes, std::chrono::milliseconds,
                      ovp::LRESULT* result) override
    {
        std::lock_guard lock(m_);
        if (code == 2027) {
            buffer_.append(bytes);
            for (auto nul = buffer_.find('\0'); nul != std::string::npos; nul = buffer_.find('\0')) {
                packets_.push_back(buffer_.substr(0, nul));
                buffer_.erase(0, nul + 1);
            }
        }
        if (result)
            *result = 1;
        return true;
    }
    std::vector<ov::EnginePacket> Packets(int kind)
    {
        std::lock_guard lock(m_);
        std::vector<ov::EnginePacket> out;
        for (const auto& t : packets_)
            if (ov::ToInt(ov::EnginePacket(t).GetGBN()) == kind)
                out.emplace_back(t);
        return out;
    }

private:
    std::mutex m_;
    std::string buffer_;
    std::vector<std::string> packets_;
};

}  // namespace ove::test
