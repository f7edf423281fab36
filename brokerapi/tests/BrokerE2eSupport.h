// Shared by the end-to-end tests of the manager window: ovsim's broker pair over loopback with its
// fixture files, a manager connected to it with a logged-in session, and three caller windows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "RequestTestSupport.h"
#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/realtime/CRealTimeFeed.h"
#include "securechannel/CyphaneS.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"

namespace vexa::test {

using namespace std::chrono_literals;


// Stands in for the certificate kit until the login brings the real module: a fixed signature.
class FakeKit : public OrderSigner {
public:
    bool Ready() const override { return true; }
    bool Sign(ByteView, Bytes& signature) override {
        signature.assign(128, 0x5C);
        return true;
    }
};

inline std::filesystem::path SourceDir() {
    const char* s = std::getenv("OV_SOURCE_DIR");
    return s ? s : OV_SOURCE_FALLBACK;
}

class BrokerRequests : public ::testing::Test {
protected:
    // Extra lines of the [API] section of VexaAPI.ini.
    virtual std::string ExtraSettings() const { return {}; }
    void SetUp() override {
        Session() = SessionInfo{};
        LoginSession l = LoggedIn();
        SetLoginSessionForTesting(l);
        dir_ = std::filesystem::temp_directory_path() /
               ("vexaapi-req-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "VexaAPI.ini") << "[API]\nPROBE_PORTS=0\n" << ExtraSettings();
        script_ = std::make_unique<SimBrokerScript>(SourceDir() / "sim/data/broker");
        script_->Attach(sim_);
        ASSERT_TRUE(sim_.Start());
        const std::string ca = sim_.AuthorityPem();
        CY_Set_Trust_Anchor(ca.data(), int(ca.size()));
        for (auto* w : {&caller, &second, &third}) ASSERT_TRUE(w->Create("caller"));
        manager_ = std::make_unique<CCommGateWnd>(dir_ / "VexaAPI.ini");
        ASSERT_TRUE(manager_->CreateManager());
        core_ = &manager_->requests();
        core_->SetSigner(&kit_);
        feed_ = &manager_->realtime();
        ASSERT_EQ(manager_->Connect(caller.handle(), "127.0.0.1", sim_.requestPort(), 1024, 3000, -1), 1);
        ASSERT_TRUE(sim_.WaitFor([](auto& fs) {
            int a = 0;
            for (auto& f : fs) a += f.type == 'A';
            return a >= 2;
        }, 3s));
    }
    void TearDown() override {
        manager_.reset();
        script_.reset();
        sim_.Stop();
        for (auto* w : {&caller, &second, &third}) w->Destroy();
        std::filesystem::remove_all(dir_);
        SetLoginSessionForTesting({});
    }
    void BringUpSecureChannel() {
        const int slot = manager_->StartSecureChannel(caller.handle(), "demo0001", "pw123456");
        ASSERT_GE(slot, 0);
        ASSERT_TRUE(PumpUntil([&] { return Of(11033).size() == 1; }));
        ASSERT_EQ(Of(11033)[0].w, 0u);
        // The login chain releases the handshake's slot when it is done with it.
        core_->ReleaseRequestData(slot);
        caller.got.clear();
    }
    // The login chain's file request for the TR information, answered by ovsim from its fixture.
    void LoadTrInfo() {
        const std::string path = "/vexaapi/trinfo.dat";
        const int id = core_->RequestData(caller.handle(), "c0003", path.data(), int(path.size()), ' ', 0, 0, 0, 0, 30);
        ASSERT_GE(id, 0);
        ASSERT_TRUE(PumpUntil([&] { return !Of(1027, HNX_REPLY_RELEASE).empty(); }));
        auto data = Of(1027, HNX_REPLY_DATA);
        ASSERT_EQ(data.size(), 1u);
        const auto& b = *reinterpret_cast<const TrReplyBlock*>(data[0].l);
        core_->trInfo().Load(std::string_view(b.data, std::size_t(b.dataLength)), false);
        core_->ReleaseRequestData(id);
        caller.got.clear();
    }
    std::vector<Msg> Of(ovp::UINT msg, int kind = -1, CallerWindow* w = nullptr) {
        std::vector<Msg> out;
        for (auto& m : (w ? *w : caller).got)
            if (m.msg == msg && (kind < 0 || int(m.w) == kind)) out.push_back(m);
        return out;
    }

    std::filesystem::path dir_;
    SimBrokerServer sim_;
    std::unique_ptr<SimBrokerScript> script_;
    CallerWindow caller, second, third;
    std::unique_ptr<CCommGateWnd> manager_;
    CRequestCore* core_ = nullptr;
    CRealTimeFeed* feed_ = nullptr;
    FakeKit kit_;
};

inline std::vector<SimMessage> RequestsAt(const SimBrokerServer& sim) {
    std::vector<SimMessage> out;
    for (auto& m : sim.Messages())
        if (m.channel == 0 && m.type == 'E') out.push_back(m);
    return out;
}


}  // namespace vexa::test
