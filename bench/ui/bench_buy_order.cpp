// "매수" pressed to the 1006 order leaving the engine link: the buy order built from the panel's
// fields and checked in its fixed order (settings BUYCF 0, so no confirmation), then sent with
// CEngineLink::SendPacket to an engine window on a thread of its own. Baseline: the link's bare
// SendPacket of the same packet, built once, to the same window, in the same run. The ratio is the
// cost of the checks and the building over the send the order needs anyway.
#include <benchmark/benchmark.h>

#include <future>
#include <thread>

#include "bench/support/UiStandIns.h"
#include "platform/window/Window.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/trading/BuyOrder.h"

namespace {

// The engine's window: takes every copy-data packet and answers 1, as the engine does.
class Engine {
public:
    Engine()
    {
        std::promise<ovp::Hwnd> ready;
        auto got = ready.get_future();
        thread_ = std::thread([&ready, this] {
            Win w;
            w.Create("engine", "BenchEngine");
            ready.set_value(w.handle());
            ovp::RunMessageLoop();
            w.Destroy();
        });
        hwnd_ = got.get();
    }
    ~Engine()
    {
        ovp::PostMessage(hwnd_, kQuit);
        thread_.join();
    }
    ovp::Hwnd hwnd() const { return hwnd_; }

private:
    static constexpr ovp::UINT kQuit = ovp::WM_APP + 1;
    class Win : public ovp::Window {
        ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
        {
            if (msg == kQuit) {
                ovp::PostQuitMessage(0);
                return 0;
            }
            if (msg == ovp::WM_COPYDATA)
                return 1;
            return Window::WindowProc(msg, w, l);
        }
    };
    ovp::Hwnd hwnd_{};
    std::thread thread_;
};

struct Rig {
    ovbench::NullLinkHost host;
    Engine engine;
    ovui::CEngineLink link{ovui::CEngineLink::Settings{"/nonexistent", "127.0.0.1", 8484, 1, 31}, host};
    ov::Packet settings{ov::kind::kPlain};
    ovui::BuyInputs in;
    ovui::BuyContext ctx;
    Rig()
    {
        link.AttachForTesting(engine.hwnd());
        settings.AddTagInt64("BUYCF", 0);
        auto stock = std::make_shared<ov::Packet>(ov::kind::kPlain);
        stock->AddTag("SHCODE", u"005930");
        stock->AddTag("HNAME", u"삼성전자");
        stock->AddTagInt64("MARKET", 1);
        stock->AddTagInt64("UPLMTPRICE", 91000);
        stock->AddTagInt64("DNLMTPRICE", 49000);
        in.priceText = u"70,100";
        in.qtyText = u"10";
        in.targetText = u"3.0";
        in.cutText = u"-3.0";
        in.holdText = u"-";
        ctx.stock = stock;
        ctx.currentPrice = 70100;
        ctx.bestOffer = 70200;
        ctx.buyable = 10000000;
        ctx.tradeDate = 20261215;
        ctx.settings = &settings;
        ctx.holds = [](std::u16string_view, bool) { return false; };
    }
    static Rig& Get()
    {
        static Rig rig;
        return rig;
    }
};

void BM_BuyPressedToSent(benchmark::State& state)
{
    Rig& r = Rig::Get();
    for (auto _ : state) {
        ovui::BuyOrder order;
        const ovui::BuyStep step = order.OnOrder(r.in, r.ctx);
        if (step.kind != ovui::BuyStep::Kind::Send || r.link.SendPacket(step.packet) != 1)
            state.SkipWithError("the order was not sent");
    }
}
BENCHMARK(BM_BuyPressedToSent);

void BM_BareSendPacket(benchmark::State& state)
{
    Rig& r = Rig::Get();
    ovui::BuyOrder order;
    const ov::Packet packet = order.OnOrder(r.in, r.ctx).packet;
    for (auto _ : state) {
        if (r.link.SendPacket(packet) != 1)
            state.SkipWithError("the packet was not sent");
    }
}
BENCHMARK(BM_BareSendPacket);

}  // namespace
