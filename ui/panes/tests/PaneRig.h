#pragma once
// What the pane tests share: ovsim's relay server with the member fixtures, a data hub fed by a
// relay socket on the GUI thread (the hub's notices post to the panes as the program's do), the
// injected clock, and where grabs go.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/link/WindowMessages.h"
#include "platform/clock/Clock.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "sim/relay/RelayServer.h"
#include "stand-ins/OVCommDEC/DecCodec.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/relay/COVSocket.h"
#include "ui/panes/PaneHost.h"

namespace ovui::test {

using namespace std::chrono_literals;

class HubWindows : public CDataHub::Windows {
public:
    void LoginRefused() override {}
    void LoginDone(int) override {}
    void QuoteChanged(const std::u16string&) override {}
    void AlarmReached(std::unique_ptr<ov::Packet>) override {}
    void FavoritesChanged(bool categoryShown) override { AlarmsChanged(categoryShown); }
    // As the program's bridge: with the changed category on show, the list asks for it again.
    void AlarmsChanged(bool categoryShown) override
    {
        if (categoryShown && list)
            ovp::PostMessage(list, ov::link::UM_LIST_CHANGED, 0, 0);
    }
    void CategoryComplete(int end) override
    {
        ++completed;
        if (list)
            ovp::PostMessage(list, ov::link::UM_PACKET, 3014, end);
    }
    void FavoritesReloaded() override
    {
        ++reloaded;
        if (list)
            ovp::PostMessage(list, ov::link::UM_PACKET, 3023, 3009);
    }
    void PxrChanged(const std::u16string&) override {}
    void Log(int, const std::u16string&) override {}
    std::u16string DecodeData(const std::u16string& text) override
    {
        auto plain = ovdec::Decode(ovp::Utf16ToUtf8(text));
        return plain ? ovp::Utf8ToUtf16(*plain) : std::u16string();
    }
    void Pause(std::chrono::milliseconds) override {}

    ovp::Hwnd list{};
    std::atomic<int> completed{0}, reloaded{0};
};

// The children of type T a window has made so far (the controls carry no meta-object of their own,
// so QObject::findChildren cannot tell them).
template <class T>
std::vector<T*> MadeChildren(const QObject& parent)
{
    std::vector<T*> found;
    for (QObject* child : parent.children())
        if (auto* t = dynamic_cast<T*>(child))
            found.push_back(t);
    return found;
}

class PaneRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        ovp::test::OffscreenApp();
        ovp::SetClockForTesting(&clock);
        folder =
            std::filesystem::temp_directory_path() / ("ov-panes-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        relay = std::make_unique<::RelayServer>(
            ::RelayOptions{.dataFolder = std::filesystem::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/relay"});
        hub = std::make_unique<CDataHub>(folder, windows, 20261214);
        socket = std::make_unique<COVSocket>([this](std::unique_ptr<ov::Packet> p) { hub->ProcessPacket(*p); }, [] {});
    }
    void TearDown() override
    {
        socket.reset();
        hub.reset();
        relay.reset();
        ovp::SetClockForTesting(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Connects and logs member 1234 on; the hub takes the login answer and the stock master.
    void Connect()
    {
        socket->Connect("127.0.0.1", relay->Port());
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return socket->IsConnected(); }, 10s));
        ov::Packet login(ov::kind::kRelayLogin);
        login.AddTag("OVSEQ", u"1234");
        socket->SendPacket(login);
        // The login's answers end with the trading days: a test's own date list must come after them.
        ASSERT_TRUE(ovp::test::ServeUntil(
            [&] { return hub->LoggedIn() && hub->FindStock(u"005930") && !hub->Dates().empty(); }, 10s));
    }
    PaneHost Link()
    {
        return PaneHost{*hub, [this](const ov::Packet& p) { return socket->SendPacket(p); }};
    }
    // The packets of kind `kind` the relay server received, as texts.
    std::vector<std::string> Received(int kind) const
    {
        std::vector<std::string> out;
        for (const auto& r : relay->Packets())
            if (::RelayServer::Kind(r.text) == kind)
                out.push_back(r.text);
        return out;
    }
    // Serves the GUI thread (the socket writes there) until the relay server has `count` of them.
    bool WaitReceived(int kind, std::size_t count)
    {
        return ovp::test::ServeUntil([&] { return Received(kind).size() >= count; }, 10s);
    }
    static void Save(const QImage& shot, const char* name)
    {
        if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
            shot.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
    }

    ovp::ManualClock clock{1000};
    std::filesystem::path folder;
    std::unique_ptr<::RelayServer> relay;
    HubWindows windows;
    std::unique_ptr<CDataHub> hub;
    std::unique_ptr<COVSocket> socket;
};

}  // namespace ovui::test
