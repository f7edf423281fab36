// Speed of a whole login against ovsim's broker on loopback, split into its parts, each measured
// in the same run:
//  - the whole login (HNX_Login to the "0000" result);
//  - the handshake alone (hello to established, on the same connection);
//  - the certificate step alone (the kit's selection and the user-ID signature);
//  the chain's own share is the whole less these two.
//  - the kit's user-ID signature (PKCS#7 with the certificate, key opened from its sealed file)
//    and its order signature, each against a bare OpenSSL RSA signature of the same bytes with
//    the same key already in memory.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "bench/support/CpuMeter.h"
#include "bench/support/QtBenchMain.h"
#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/cert/CCertModule.h"
#include "brokerapi/requests/CRequestCore.h"
#include "brokerapi/requests/LoginSession.h"
#include "platform/clock/Clock.h"
#include "platform/testing/FakeSystemInfo.h"
#include "securechannel/CyphaneS.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"
#include "sim/broker/SimLoginScript.h"
#include "stand-ins/SKCommIF/KitStore.h"

using namespace vexa;
namespace fs = std::filesystem;

namespace {

constexpr const char* kUser = "demo0001";
constexpr const char* kCertPassword = "certpw12";

class Results : public ovp::Window {
public:
    int logins = 0;
    bool ok = true;
    int channel = -1;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM) override
    {
        if (msg == 1024 + 5) {
            ++logins;
            ok = ok && std::string(reinterpret_cast<const char*>(w)) == "0000";
        }
        if (msg == 11033)
            channel = int(w);
        return 0;
    }
};

// Waits in the Qt event loop, as the engine's main thread does (the manager's and the result
// window's queue is served by it), rather than spinning on the queue.
void PumpUntil(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// One broker, one manager, the demo user's certificate in a scratch kit store.
struct World {
    fs::path dir = fs::temp_directory_path() / ("bench-login-" + std::to_string(::getpid()));
    BrokerIdentity identity = FixtureCertificates::MakeBroker();
    std::unique_ptr<SimBrokerServer> sim;
    std::unique_ptr<SimBrokerScript> script;
    std::unique_ptr<SimLoginScript> login;
    ovp::ManualClock clock{1'000'000};
    ovp::FakeSystemInfo info;
    Results results;
    std::unique_ptr<CCommGateWnd> manager;

    World()
    {
        const fs::path source = std::getenv("OV_SOURCE_DIR") ? std::getenv("OV_SOURCE_DIR") : OV_SOURCE_FALLBACK;
        fs::create_directories(dir / "kit");
        ::setenv("SKCOMMIF_HOME", (dir / "kit").c_str(), 1);
        IssueKitCertificate(identity.authority, dir / "kit", kUser, kCertPassword);
        ovp::SetClockForTesting(&clock);  // the chain's requests count against per-second limits
        info.adapterTable = std::vector<ovp::NetworkAdapter>{{"eth0", {2, 0, 0, 0, 0, 1}, "127.0.0.1", false}};
        ovp::SetSystemInfoForTesting(&info);
        Session().libraryFolder = dir.string();
        Session().commonFolder = OV_BIN_FALLBACK;
        std::ofstream(dir / "VexaAPI.ini") << "[API]\nPROBE_PORTS=0\n";
        sim = std::make_unique<SimBrokerServer>(SimBrokerOptions{}, &identity);
        script = std::make_unique<SimBrokerScript>(source / "sim/data/broker");
        login = std::make_unique<SimLoginScript>(source / "sim/data/broker", identity.authority);
        login->Attach(*sim, script.get());
        sim->Start();
        const std::string ca = identity.authority.CertPem();
        CY_Set_Trust_Anchor(ca.data(), int(ca.size()));
        results.Create("bench");
        manager = std::make_unique<CCommGateWnd>(dir / "VexaAPI.ini");
        manager->CreateManager();
        manager->Connect(results.handle(), "127.0.0.1", sim->requestPort(), 1024, 3000, -1);
    }
    ~World()
    {
        manager.reset();
        login.reset();
        script.reset();
        sim.reset();
        ovp::SetSystemInfoForTesting(nullptr);
        ovp::SetClockForTesting(nullptr);
        fs::remove_all(dir);
    }
};

World& TheWorld()
{
    static World w;
    return w;
}

void BM_WholeLogin(benchmark::State& state)
{
    World& w = TheWorld();
    ovbench::CpuMeter cpu;
    for (auto _ : state) {
        w.clock.advance(std::chrono::seconds(2));
        const int before = w.results.logins;
        w.manager->Login(w.results.handle(), kUser, "demo1234", kCertPassword, 0, 0);
        PumpUntil([&] { return w.results.logins > before; });
    }
    cpu.report(state);  // the process's CPU: library threads and ovsim's alike
    if (!w.results.ok)
        state.SkipWithError("a login failed");
}

void BM_Handshake(benchmark::State& state)
{
    World& w = TheWorld();
    ovbench::CpuMeter cpu;
    for (auto _ : state) {
        w.results.channel = -1;
        const int id = w.manager->StartSecureChannel(w.results.handle(), "demo0001", "demo1234");
        PumpUntil([&] { return w.results.channel >= 0; });
        w.manager->requests().ReleaseRequestData(id);
        if (w.results.channel != 0)
            state.SkipWithError("handshake failed");
    }
    cpu.report(state);
}

void BM_CertificateStep(benchmark::State& state)
{
    World& w = TheWorld();
    CCertModule& m = CCertModule::Instance();
    m.Init(Session().libraryFolder, Session().commonFolder);
    std::string signature;
    for (auto _ : state) {
        if (m.SelectCertificate("CN=demo0001,O=ovsim broker", kUser, kCertPassword) != 0 ||
            m.SignUserId(signature) != 0)
            state.SkipWithError("certificate step failed");
    }
    (void)w;
}

// The kit's signatures against bare RSA signatures of the same bytes with the same key in memory.
void BM_KitUserIdSignature(benchmark::State& state)
{
    TheWorld();
    CCertModule& m = CCertModule::Instance();
    m.Init(Session().libraryFolder, Session().commonFolder);
    m.SelectCertificate("CN=demo0001,O=ovsim broker", kUser, kCertPassword);
    std::string signature;
    for (auto _ : state)
        benchmark::DoNotOptimize(m.SignUserId(signature));
}

void BM_KitOrderSignature(benchmark::State& state)
{
    TheWorld();
    CCertModule& m = CCertModule::Instance();
    m.Init(Session().libraryFolder, Session().commonFolder);
    m.SelectCertificate("CN=demo0001,O=ovsim broker", kUser, kCertPassword);
    const std::string order(188, '1');
    Bytes signature;
    for (auto _ : state)
        benchmark::DoNotOptimize(m.Sign(AsBytes(order), signature));
}

void BareRsa(benchmark::State& state, std::size_t size)
{
    World& w = TheWorld();
    skkit::KeyPtr key = skkit::ReadKey(w.dir / "kit" / kUser, kCertPassword);
    const std::string data(size, '1');
    unsigned char sig[512];
    for (auto _ : state) {
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        std::size_t n = sizeof sig;
        EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key.get());
        EVP_DigestSign(md, sig, &n, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        EVP_MD_CTX_free(md);
        benchmark::DoNotOptimize(sig);
    }
}
void BM_BareRsaUserId(benchmark::State& state)
{
    BareRsa(state, 8);
}
void BM_BareRsaOrder(benchmark::State& state)
{
    BareRsa(state, 188);
}

BENCHMARK(BM_WholeLogin)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_Handshake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CertificateStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitUserIdSignature)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareRsaUserId)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KitOrderSignature)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareRsaOrder)->Unit(benchmark::kMicrosecond);

}  // namespace

OV_BENCHMARK_MAIN_WITH_QT()
