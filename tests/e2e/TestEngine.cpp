// A trading engine as the user interface sees it, for the start-chain tests: started by OV2 as
// "OVE1 <host> <port> <member> <restart>" with the token in OVE1_UI_TOKEN, it publishes the
// engine's frame, takes copy-data only after the token, answers the hello (1001) as a logged-in
// engine with a confirmed account, answers the balance question (1003 IDX 101) with one holding
// of 삼성전자 and the day's amounts (profit -12,345 on assets 5,000,000), and plays what the test asks through its
// environment:
//   OVTE_HELLO_BYTES=N       the hello's answer padded to N bytes of text, sent in 4,096-byte pieces
//   OVTE_RELAY_BYTES=N       before the answer: an 8003 text of N bytes by copy-data 2144, and a
//                            short 8003 by copy-data 2027
//   OVTE_CLOSES=N            after the answer, asks the user interface to close (UM_CLOSE_APP) N
//                            times, 2 s apart
// UM_CLOSE_APP from the user interface ends it, as the real engine saves and ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/link/CopyDataCodes.h"
#include "common/link/WindowMessages.h"
#include "common/link/WindowNames.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/window/Window.h"

namespace {

using namespace std::chrono_literals;
constexpr ovp::UINT kAnswer = ovp::WM_APP + 1;
constexpr ovp::UINT kBalance = ovp::WM_APP + 2;
constexpr ovp::UINT_PTR kCloseTimer = 1;

long EnvNumber(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::atol(v) : 0;
}

class Engine final : public ovp::Window {
public:
    explicit Engine(std::string token) : token_(std::move(token)) {}

    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (msg == ovp::WM_COPYDATA) {
            const auto* cd = reinterpret_cast<const ovp::COPYDATASTRUCT*>(l);
            const std::string bytes(static_cast<const char*>(cd->lpData), cd->cbData);
            const ovp::Hwnd sender = ovp::Hwnd::fromWParam(w);
            if (cd->dwData == ov::link::kCopyToken) {
                trusted_ = !token_.empty() && bytes == token_;
                return trusted_ ? 1 : 0;
            }
            if (!trusted_ || cd->dwData != ov::link::kCopyPacket)
                return 0;
            if (bytes.find("<GBN>1001</GBN>") != std::string::npos) {
                ui_ = sender;
                ovp::PostMessage(handle(), kAnswer);  // answered after this send returned
            } else if (bytes.find("<GBN>1003</GBN>") != std::string::npos &&
                       bytes.find("<IDX>101</IDX>") != std::string::npos && ui_) {
                ovp::PostMessage(handle(), kBalance);
            }
            return 1;
        }
        if (msg == kAnswer) {
            Answer();
            return 0;
        }
        if (msg == kBalance) {
            Send(ov::link::kCopyPacket,
                 std::string("<PKT><GBN>1003</GBN><IDX>101</IDX><DATA>005930|0|0|1000000|0|10|10|-1|3|-3|-3|0|0|0|"
                             "10|30|7|70000|00|0|0|0|0\n</DATA><DATA1>|1000000|5000000|-12345|34000|2000000</DATA1>"
                             "</PKT>") +
                     '\0');
            return 0;
        }
        if (msg == ov::link::UM_CLOSE_APP) {
            std::fprintf(stderr, "test engine: closed by the user interface\n");
            ovp::PostQuitMessage(0);
            return 0;
        }
        if (msg == ovp::WM_TIMER && w == kCloseTimer) {
            if (closes_-- <= 0) {
                ovp::KillTimer(handle(), kCloseTimer);
                return 0;
            }
            ovp::SendMessageTimeout(ui_, ov::link::UM_CLOSE_APP, 0, 0, 10s, nullptr);
            return 0;
        }
        return Window::WindowProc(msg, w, l);
    }

private:
    void Send(ovp::WPARAM code, const std::string& bytes)
    {
        ovp::LRESULT r = 0;
        ovp::SendCopyData(ui_, handle(), code, bytes, 5s, &r);
    }

    void Answer()
    {
        if (answered_)
            return;  // the user interface asks again only while not logged in
        answered_ = true;
        if (const long n = EnvNumber("OVTE_RELAY_BYTES"); n > 0) {
            std::string text = "<PKT><GBN>8003</GBN><MBRNO>1234</MBRNO><DATA>";
            while (text.size() + 16 < static_cast<std::size_t>(n))
                text += static_cast<char>('A' + text.size() % 26);
            text += "</DATA></PKT>";
            Send(ov::link::kCopyRelayToServer, text);
            Send(ov::link::kCopyPacket, std::string("<PKT><GBN>8003</GBN><SHORT>1</SHORT></PKT>") + '\0');
        }
        std::string hello = "<PKT><GBN>1001</GBN><IsLogin>1</IsLogin><CERT>1</CERT><PAD>";
        const long target = std::max(EnvNumber("OVTE_HELLO_BYTES"), 100L);
        while (hello.size() + 17 < static_cast<std::size_t>(target))
            hello += 'x';
        hello += "</PAD></PKT>";
        hello += '\0';
        for (std::size_t at = 0; at < hello.size(); at += ov::link::kMaxPiece)
            Send(ov::link::kCopyPacket, hello.substr(at, ov::link::kMaxPiece));
        closes_ = static_cast<int>(EnvNumber("OVTE_CLOSES"));
        if (closes_ > 0)
            ovp::SetTimer(handle(), kCloseTimer, 2000);
    }

    std::string token_;
    bool trusted_ = false;
    bool answered_ = false;
    ovp::Hwnd ui_{};
    int closes_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const char* token = std::getenv("OVE1_UI_TOKEN");
    Engine engine(token ? token : "");
    engine.Create(ov::link::EngineFrameTitle(std::atoi(argv[3])), ov::link::kEngineFrameClass);
    ovp::AllowMessageFromOtherProcesses(ov::link::UM_CLOSE_APP);
    if (!ovp::PublishWindow(engine))
        return 1;
    std::fprintf(stderr, "test engine: running as member %s\n", argv[3]);
    const int code = ovp::RunMessageLoop();
    engine.Destroy();
    return code;
}
