// The settings dialog and the notification popups as OV2 runs them, in this process: command 117
// asks the engine to save, opens the dialog on the settings packet with the saved passwords from
// the secret store; "적용" keeps the passwords in the store only, replaces config.dat (read back
// with the real codec when the engine is told) and sends exactly one LOAD; a failed save sends
// none and keeps the settings, as does a file the engine left unreadable before the dialog read
// it. The view's notifications rise in one popup reused while it is open;
// a system notice gets its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/config/ConfigFile.h"
#include "common/link/WindowMessages.h"
#include "common/ui/ControlMessages.h"
#include "platform/clock/Clock.h"
#include "platform/secrets/SecretStore.h"
#include "platform/shell/DialogService.h"
#include "platform/shell/SoundService.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/ModalLoopDialogService.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/testing/RecordingSoundService.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/UiMessages.h"
#include "ui/app/tests/AppInProcess.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/tests/CopyDataEngine.h"
#include "ui/popups/CPopAlarm.h"
#include "ui/popups/CPopConfig.h"
#include "ui/training/CTrainingFrame.h"
#include "ui/training/CTrainingWnd.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kMember = 1234;

// The engine's side of the settings: a copy-data window on its own thread that, when told to
// LOAD, reads config.dat at that moment with the real codec.
class SettingsEngine {
public:
    explicit SettingsEngine(fs::path folder)
        : folder_(std::move(folder)), window_([this](const ov::Packet& p) { Got(p); })
    {}
    ovp::Hwnd hwnd() const { return window_.hwnd(); }
    struct Seen {
        std::u16string cmd;
        std::string fileAtLoad;  // the file's text when a LOAD came; empty for SAVE
    };
    void FollowSends(std::function<bool(std::chrono::milliseconds)> sent) { window_.FollowSends(std::move(sent)); }
    std::vector<Seen> Take()
    {
        (void)window_.Packets();  // settles the link's sends
        std::lock_guard l(lock_);
        return std::exchange(seen_, {});
    }

private:
    void Got(const ov::Packet& p)
    {
        if (p.GetGBN() != ov::kind::kSettings)
            return;
        Seen s{p.GetTag("CMD"), {}};
        // A save the engine botched: what it leaves cannot be read.
        if (s.cmd == u"SAVE" && damageOnSave)
            std::ofstream(folder_ / "config.dat", std::ios::binary | std::ios::trunc) << "half a file";
        if (s.cmd == u"LOAD") {
            ov::ConfigFile file(folder_ / "config.dat",
                                ov::ConfigFile::BuildKey(ov::ConfigFile::KeyPrefixSetting(folder_), kMember));
            ov::EnginePacket config;
            if (file.Load(config, nullptr) == ov::ConfigFile::LoadResult::Loaded)
                s.fileAtLoad = config.GetText();
        }
        std::lock_guard l(lock_);
        seen_.push_back(std::move(s));
    }

public:
    std::atomic<bool> damageOnSave{false};

private:
    fs::path folder_;
    std::mutex lock_;
    std::vector<Seen> seen_;
    test::CopyDataEngine window_;  // last: it ends before what its thread calls into
};

class SettingsAndAlarms : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovp::SetSecretStoreForTesting(&secrets);
        ovp::SetSoundServiceForTesting(&sounds);
        folder = test::AppFolder("ui-app-settings-tmp");
        app = test::StartApp(folder);
        ASSERT_TRUE(app);
        test::LoadMaster(*app, "<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME></PKT>\n"
                               "<PKT><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME></PKT>\n");
        engine = new SettingsEngine(folder);
        app->Link().AttachForTesting(engine->hwnd());
        engine->FollowSends([](std::chrono::milliseconds limit) { return app->Link().WaitSent(limit); });
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
        delete engine;
        engine = nullptr;
        fs::remove_all(folder);
        ovp::SetSoundServiceForTesting(nullptr);
        ovp::SetSecretStoreForTesting(nullptr);
    }
    static std::string Secret(const char* key)
    {
        std::string v;
        return secrets.lookup("OVE1", std::to_string(kMember) + "." + key, v) == ovp::SecretResult::Ok ? v : "(absent)";
    }
    // Opens the settings as the button does; `steps` run inside the dialog's modal loop.
    static void OpenSettings(const std::function<void(CPopConfig&)>& steps)
    {
        bool ran = false;
        // The dialog opens once the engine has saved its settings (the window painting meanwhile).
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            CPopConfig* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* c = dynamic_cast<CPopConfig*>(w); c && c->isVisible())
                    dialog = c;
            if (!dialog || ran)
                return;
            look.stop();
            ran = true;
            steps(*dialog);
            if (dialog->isVisible())
                dialog->Command(CPopConfig::kCancel);
        });
        look.start(5);
        ovp::SendMessage(app->MainFrame()->View().handle(), ov::WM_COMMAND, CChildView::kSettings, 0);
        EXPECT_TRUE(ran);
    }
    CChildView& View() { return app->MainFrame()->View(); }

    static inline fs::path folder;
    static inline COV2App* app = nullptr;
    static inline SettingsEngine* engine = nullptr;
    static inline ovp::MemorySecretStore secrets;
    static inline ovp::RecordingSoundService sounds;
};

TEST_F(SettingsAndAlarms, ApplyKeepsPasswordsInTheStoreReplacesTheFileThenTellsTheEngineOnce)
{
    secrets.store("OVE1", "1234.OVE_PWD", "old<pw");
    secrets.store("OVE1", "1234.ACCTPWD", "0000");
    engine->Take();
    OpenSettings([&](CPopConfig& c) {
        // The engine saved its settings before the dialog read them.
        const auto before = engine->Take();
        ASSERT_EQ(before.size(), 1u);
        EXPECT_EQ(before[0].cmd, u"SAVE");
        // The saved passwords show (hidden), the rest from config.dat.
        EXPECT_EQ(c.Edit(0, 102)->text(), QStringLiteral("old<pw"));
        EXPECT_EQ(c.Edit(0, 105)->text(), QStringLiteral("0000"));
        c.Edit(0, 101)->setText(QStringLiteral("demo0001"));
        c.Check(0, 106)->setChecked(true);
        c.Edit(0, 102)->setText(QStringLiteral("new<pw>"));
        c.Edit(0, 103)->setText(QStringLiteral("certpw12"));
        c.Edit(1, 105)->setText(QStringLiteral("7"));
        c.Command(CPopConfig::kApply);

        const auto applied = engine->Take();
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(applied[0].cmd, u"LOAD");
        // When the engine was told, the file already held the new settings and no password.
        const ov::EnginePacket file(applied[0].fileAtLoad);
        EXPECT_EQ(file.GetTag("OVE_ID"), "demo0001");
        EXPECT_EQ(file.GetTag("CNT"), "7");
        EXPECT_EQ(file.GetTag("OVE_AUTOLOGIN"), "1");
        for (const char* key : {"OVE_PWD", "OVE_CERT", "ACCTPWD"})
            EXPECT_EQ(file.GetTag(key, "(absent)"), "(absent)") << key;
        EXPECT_EQ(Secret("OVE_PWD"), "new<pw>");
        EXPECT_EQ(Secret("OVE_CERT"), "certpw12");
        EXPECT_EQ(Secret("ACCTPWD"), "0000");

        // Automatic login off: the two login passwords leave the store, the account's stays.
        c.Check(0, 106)->setChecked(false);
        c.Command(CPopConfig::kOk);
        const auto off = engine->Take();
        ASSERT_EQ(off.size(), 1u);
        EXPECT_EQ(off[0].cmd, u"LOAD");
    });
    EXPECT_EQ(Secret("OVE_PWD"), "(absent)");
    EXPECT_EQ(Secret("OVE_CERT"), "(absent)");
    EXPECT_EQ(Secret("ACCTPWD"), "0000");
    // The program holds no password once the dialog is closed.
    for (const char* key : {"OVE_PWD", "OVE_CERT", "ACCTPWD"})
        EXPECT_EQ(app->Settings().GetTag(key, u"(absent)"), u"(absent)") << key;
    EXPECT_EQ(app->Settings().GetTag("CNT"), u"7");
}

TEST_F(SettingsAndAlarms, AFailedSaveSendsNoLoadAndKeepsTheSettings)
{
    engine->Take();
    OpenSettings([&](CPopConfig& c) {
        engine->Take();
        // A settings text the file cannot hold.
        app->Settings().SetTag("MEMO", std::u16string(ov::ConfigFile::kMaxText, u'a'));
        c.Edit(1, 105)->setText(QStringLiteral("5"));
        c.Command(CPopConfig::kApply);
        EXPECT_TRUE(engine->Take().empty());
        EXPECT_EQ(app->Settings().GetTag("CNT"), u"5");
        app->Settings().RemoveTag("MEMO");
    });
    EXPECT_EQ(app->Settings().GetTag("CNT"), u"5");
}

// The training's strategy: its popup's OK puts the TR_ keys in the program's settings, saves the
// file and then tells the engine to load it.
TEST_F(SettingsAndAlarms, TheTrainingStrategySavesItsKeysThenTellsTheEngine)
{
    app->MainFrame()->View().Windows().OpenTrainingFrame();
    auto* frame = dynamic_cast<training::CTrainingFrame*>(app->MainFrame()->View().Windows().TrainingFrameWindow());
    ASSERT_TRUE(frame);
    auto& wnd = dynamic_cast<training::CTrainingWnd&>(frame->Body());
    wnd.strategyPopup = [](ov::Packet& strategy, QWidget*) {
        strategy.SetTag("LIMIT", u"3");
        strategy.SetTag("SSEC", u"45");
        return 1;
    };
    engine->Take();
    wnd.OnZoneButton(training::CTrainingWnd::kStrategy);
    const auto told = engine->Take();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].cmd, u"LOAD");
    const ov::EnginePacket file(told[0].fileAtLoad);
    EXPECT_EQ(file.GetTag("TR_LIMIT"), "3");
    EXPECT_EQ(file.GetTag("TR_SSEC"), "45");
    EXPECT_EQ(file.GetTag("TR_TARGET1"), "5");
    EXPECT_EQ(app->Settings().GetTag("TR_LIMIT"), u"3");
    frame->close();
}

// Without a secret store only a typed password is one that could not be kept: a user who typed
// none is not told so.
TEST_F(SettingsAndAlarms, WithoutASecretStoreOnlyATypedPasswordIsToldAsNotKept)
{
    ovp::DialogService& before = ovp::CurrentDialogService();
    ovp::ModalLoopDialogService boxes;
    ovp::SetDialogServiceForTesting(&boxes);
    secrets.setServiceAvailable(false);
    auto told = [&] {
        int n = 0;
        for (const auto& q : boxes.asked())
            n += q.text.startsWith(QStringLiteral("비밀번호 보관소를 사용할 수 없어"));
        return n;
    };
    OpenSettings([&](CPopConfig& c) {
        c.Check(0, 106)->setChecked(true);
        for (int edit : {102, 103, 105})
            c.Edit(0, edit)->clear();
        c.Command(CPopConfig::kApply);
        EXPECT_EQ(told(), 0);
        c.Edit(0, 105)->setText(QStringLiteral("0000"));
        c.Command(CPopConfig::kApply);
        EXPECT_EQ(told(), 1);
    });
    secrets.setServiceAvailable(true);
    ovp::SetDialogServiceForTesting(&before);
}

TEST_F(SettingsAndAlarms, AFileTheEngineLeftUnreadableKeepsTheSettingsTheDialogShows)
{
    app->Settings().SetTag("CNT", u"12");
    ASSERT_TRUE(app->SaveConfig());
    engine->damageOnSave = true;
    OpenSettings([&](CPopConfig& c) { EXPECT_EQ(c.Edit(1, 105)->text(), QStringLiteral("12")); });
    engine->damageOnSave = false;
    EXPECT_EQ(app->Settings().GetTag("CNT"), u"12");
}

TEST_F(SettingsAndAlarms, NotificationsRiseInOnePopupAndASystemNoticeInItsOwn)
{
    // The popups close themselves 5 s after they rose: on a clock of the test's own (in the same
    // base as the system's, so the program's running timers keep their due ticks), else a slow
    // machine's steps outlast the first popup and find it gone.
    ovp::ManualClock clock(ovp::TickMs());
    ovp::SetClockForTesting(&clock);
    struct SystemClockAgain {
        ~SystemClockAgain() { ovp::SetClockForTesting(nullptr); }
    } systemClockAgain;
    CMainFrame& frame = *app->MainFrame();
    auto notify = [&](const char16_t* text) {
        ovp::Post<msg::Notify>(View().handle(), 0, std::make_unique<ov::Packet>(text));
    };
    notify(u"<PKT><IDX>2</IDX><SHCODE>005930</SHCODE><PRC>72500</PRC><QTY>3</QTY></PKT>");
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return frame.OpenAlarms().size() == 1; }));
    auto* first = dynamic_cast<CPopAlarm*>(frame.OpenAlarms()[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Caption(), QStringLiteral("매도체결"));
    EXPECT_EQ(first->Notification().GetTag("HNAME"), u"삼성전자");
    EXPECT_EQ(first->Notification().GetTagInt64("AUTOEXIT", 0), 5);
    // The next fill goes into it.
    notify(u"<PKT><IDX>1</IDX><SHCODE>000660</SHCODE><PRC>131000</PRC><QTY>1</QTY></PKT>");
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return first->Caption() == QStringLiteral("매수체결"); }));
    EXPECT_EQ(frame.OpenAlarms().size(), 1u);
    // A system notice (no stock) rises on its own; an unknown stock's fill shows nothing.
    notify(u"<PKT><IDX>9</IDX><SHCODE>999999</SHCODE></PKT>");
    notify(u"<PKT><IDX>1004</IDX><R_MSG>점검</R_MSG></PKT>");
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return frame.OpenAlarms().size() == 2; }));
    ovp::test::ServeFor(50ms);
    EXPECT_EQ(frame.OpenAlarms().size(), 2u);
    EXPECT_EQ(first->Caption(), QStringLiteral("매수체결"));
    auto* system = dynamic_cast<CPopAlarm*>(frame.OpenAlarms()[1]);
    ASSERT_TRUE(system);
    EXPECT_EQ(system->Caption(), QStringLiteral("시스템알림"));
    // Closed by "확인", each goes; the next fill rises anew.
    for (QWidget* w : frame.OpenAlarms())
        ovp::SendMessage(dynamic_cast<CPopAlarm*>(w)->handle(), ov::WM_COMMAND, CPopAlarm::kOkButton, 0);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return frame.OpenAlarms().empty(); }));
    notify(u"<PKT><IDX>3</IDX><SHCODE>005930</SHCODE><PRC>72000</PRC><QTY>3</QTY></PKT>");
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return frame.OpenAlarms().size() == 1; }));
    EXPECT_EQ(dynamic_cast<CPopAlarm*>(frame.OpenAlarms()[0])->Caption(), QStringLiteral("주문정정"));
    // Left alone, it goes by itself 5 s later.
    clock.advance(4999ms);
    ovp::test::ServeFor(50ms);
    EXPECT_EQ(frame.OpenAlarms().size(), 1u);
    clock.advance(1ms);
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return frame.OpenAlarms().empty(); }));
}

}  // namespace
}  // namespace ovui
