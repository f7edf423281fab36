// The tray icon's menu after a login against ovsim: the version and notice dialogs, the notice
// marked as read in VexaAPI.ini, and the developer tool that is not installed here.
#include <gtest/gtest.h>

#include "LoginTestSupport.h"
#include "platform/files/IniFile.h"
#include "platform/testing/ScriptedDialogService.h"
#include "platform/testing/ScriptedTrayIcon.h"
#include "platform/testing/ScriptedTrayService.h"

using namespace vexa;
using namespace vexa::test;

namespace {

class TrayMenu : public LoginFixture {
protected:
    void SetUp() override
    {
        ovp::SetTrayServiceForTesting(&tray_);
        ovp::SetDialogServiceForTesting(&dialogs_);
        LoginFixture::SetUp();
    }
    void TearDown() override
    {
        LoginFixture::TearDown();
        ovp::SetDialogServiceForTesting(nullptr);
        ovp::SetTrayServiceForTesting(nullptr);
    }
    ovp::ScriptedTrayService tray_;
    ovp::ScriptedDialogService dialogs_;
};

TEST_F(TrayMenu, TheMenuComesWithTheLoginsVersionTextAndOpensTheDialogs)
{
    IssueCertificate();
    SimBroker sim(SharedIdentity(), "127.0.0.2");
    ASSERT_TRUE(sim.Start());
    MakeManager();
    ASSERT_EQ(tray_.icons().size(), 1u);
    ovp::ScriptedTrayIcon* icon = tray_.icons()[0];
    ASSERT_TRUE(Connect("127.0.0.2", sim.server.requestPort()));
    EXPECT_TRUE(icon->menu().empty());  // nothing to show before a login
    EXPECT_FALSE(icon->choose(32774));

    const auto result = LoginAndWait();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->first, "0000");
    ASSERT_EQ(icon->menu().size(), 3u);
    const std::pair<int, const char*> items[] = {
        {32773, "버전 정보..."}, {32774, "공지 사항..."}, {32771, "Tracedesk 실행..."}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(icon->menu()[i].commandId, items[i].first);
        EXPECT_EQ(icon->menu()[i].text, QString::fromUtf8(items[i].second));
    }

    const auto ini = dir_ / "lib/VexaAPI.ini";
    EXPECT_EQ(ovp::IniFile::GetInt(ini, "NOTICE", "CHECK", 0), 0);
    ASSERT_TRUE(icon->choose(32774));
    ASSERT_EQ(dialogs_.asked().size(), 1u);
    EXPECT_EQ(dialogs_.asked()[0].kind, ovp::ScriptedDialogService::Question::Kind::Modal);
    EXPECT_EQ(dialogs_.asked()[0].caption, QString::fromUtf8("공지 사항"));
    EXPECT_EQ(ovp::IniFile::GetString(ini, "NOTICE", "CHECK", ""), "1");

    ASSERT_TRUE(icon->choose(32773));
    ASSERT_EQ(dialogs_.asked().size(), 2u);
    EXPECT_EQ(dialogs_.asked()[1].caption, QString::fromUtf8("버전 정보"));

    // The developer tool is not installed beside the library: nothing starts, nothing is asked.
    ASSERT_TRUE(icon->choose(32771));
    EXPECT_EQ(dialogs_.asked().size(), 2u);
}

}  // namespace
