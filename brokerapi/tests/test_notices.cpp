// Tray states, the notice and version texts, the server-notice popup text and the session list,
// through the platform's scripted tray and dialog services (nothing is shown).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <thread>

#include "brokerapi/BrokerResources.h"
#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/login/CNoticeDlg.h"
#include "brokerapi/login/CSessionListDlg.h"
#include "platform/testing/ScriptedDialogService.h"
#include "platform/testing/ScriptedTrayIcon.h"
#include "platform/testing/ScriptedTrayService.h"
#include "platform/text/Codepage.h"
#include "platform/window/Window.h"

using namespace vexa;

namespace {

// The separator of 86 dashes that the expected notice, version and server-notice texts below have
// in common.
const std::string kRule(86, '-');

// Plays the window that opened the session list. The message hands over an owned list, so the
// handler keeps a copy in `lists` and the original is freed when the lambda returns.
class Opener : public ovp::Window {
public:
    std::vector<SessionCloseList> lists;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM, ovp::LPARAM l) override
    {
        // The lambda ignores the WPARAM, so 0 is passed for it. Any message other than
        // HnxForceClose yields no value and is answered with 0.
        return ovp::Handle<HnxForceClose>(
                   msg, 0, l, [this](ovp::WPARAM, std::unique_ptr<SessionCloseList> list) { lists.push_back(*list); })
            .value_or(0);
    }
};

std::string Blank(std::size_t n)
{
    return std::string(n, ' ');
}

}  // namespace

TEST(TrayIcon, StatesPickIconAndTooltip)
{
    // States 0 and 2 share the online icon and text, 1, 3 and 4 the offline ones, 7 and 8 the
    // version ones.
    const struct {
        int state;
        int icon;
        const char* label;
    } cases[] = {
        {0, 13004, "온라인"},   {2, 13004, "온라인"},   {1, 13003, "오프라인"},     {3, 13003, "오프라인"},
        {4, 13003, "오프라인"}, {5, 13009, "사용불가"}, {6, 13008, "버전확인필수"}, {7, 13006, "버전확인"},
        {8, 13006, "버전확인"}, {9, 13007, "공지확인"},
    };
    for (const auto& tc : cases) {
        // The date is an argument, so the expected tooltip doesn't depend on the day of the run.
        // Month 3 and day 7 must come out zero-padded, as 20260307.
        const auto [icon, tip] = CCommGateWnd::TrayIconOf(tc.state, 2026, 3, 7);
        EXPECT_EQ(icon, tc.icon) << tc.state;
        EXPECT_EQ(tip, std::string("할덴투자증권(") + tc.label + ")_20260307") << tc.state;
        // Every state's icon is in the resource table, as a 16 x 16 disc of its own colour.
        const QImage image = BrokerResources().Bitmap(icon).toImage();
        ASSERT_EQ(image.size(), QSize(16, 16)) << icon;
        // A transparent corner with an opaque centre tells a disc from a filled square.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << icon;
        EXPECT_EQ(image.pixelColor(8, 8).alpha(), 255) << icon;
    }
    EXPECT_TRUE(BrokerResources().CheckAll().empty());
    EXPECT_NE(BrokerResources().Bitmap(13004).toImage().pixelColor(8, 8),
              BrokerResources().Bitmap(13009).toImage().pixelColor(8, 8));

    ovp::ScriptedTrayService tray;
    ovp::SetTrayServiceForTesting(&tray);
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("vexaapi-tray-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        CCommGateWnd manager(dir / "VexaAPI.ini");
        ASSERT_TRUE(manager.CreateManager());
        ASSERT_EQ(tray.icons().size(), 1u);
        EXPECT_TRUE(tray.icons()[0]->isShown());
        EXPECT_EQ(tray.icons()[0]->iconId(), 13003);  // offline from the start
        manager.UpdateTrayIcon(0);
        EXPECT_EQ(tray.icons()[0]->iconId(), 13004);
        EXPECT_TRUE(tray.icons()[0]->toolTip().startsWith(QString::fromUtf8("할덴투자증권(온라인)_")));
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the next call. State 5 would pick icon 13009; that 13004 stays shows that SHOW_TRAY is
        // honoured even when it is set after the manager was created.
        std::ofstream(dir / "VexaAPI.ini") << "[API]\nSHOW_TRAY=0\n";
        manager.UpdateTrayIcon(5);
        EXPECT_EQ(tray.icons()[0]->iconId(), 13004);
    }
    EXPECT_TRUE(tray.icons().empty());  // removed with the manager
    // The tray service is a local object, so the global pointer to it is cleared before it goes
    // out of scope.
    ovp::SetTrayServiceForTesting(nullptr);
    std::filesystem::remove_all(dir);
}

TEST(NoticeTexts, NoticeAndVersion)
{
    // The blanks that pad the content are trimmed before the two closing newlines are added.
    EXPECT_EQ(CNoticeDlg::NoticeText("점검 안내", "20261214", "오늘 점검합니다.   "),
              "◈ 공지 사항입니다.\n\n\n" + kRule +
                  "\n\n\n▶ 최신 공지 : 점검 안내\n\n▶ 공지 일자 : 20261214\n\n▶ 공지 내용 \n\n오늘 점검합니다.\n\n");
    EXPECT_EQ(CNoticeDlg::VersionText(0, "1.5.0", "1.5.1", "20261201", "개선  "),
              "◈ 사용중인 VexaAPI는 [ v1.5.0 ] (으)로 최신 버전입니다.\n\n\n" + kRule +
                  "\n\n\n▶ 최신 버전 : 1.5.1\n\n▶ 변경 일자 : 20261201\n\n▶ 변경 내용 \n\n개선\n\n");
    const std::pair<int, const char*> firsts[] = {
        {1, "◈ 사용중인 VexaAPI는 [ v9 ] (으)로  로그인 하실 수 없습니다.\n\n◈ 원할한"},
        {2, "◈ 사용중인 VexaAPI는 [ v9 ] (으)로  문제가 발생할 수 있습니다.\n\n◈ 원할한"},
        {3, "◈ 사용중인 VexaAPI는 [ v9 ] (으)로  개선 기능을 사용할 수 없습니다.\n\n◈ 최신 버전이"},
        {4, "◈ 사용중인 VexaAPI는 [ v9 ] 입니다.\n\n◈ 최신 버전이 업데이트"},
    };
    // rfind from position 0 can match only at the start, so this is a prefix test: the wording
    // after each listed opening is left open.
    for (const auto& [state, first] : firsts)
        EXPECT_EQ(CNoticeDlg::VersionText(state, "9", "", "", "").rfind(first, 0), 0u) << state;
}

TEST(NoticeTexts, ServerNoticeParagraphs)
{
    // Builds a fixed-width notice record: the kind at byte 24, the title from 31 to 110, the
    // content from 111 to 1632. Text is converted to CP949 before padding because the widths count
    // encoded bytes: "시스템 점검" takes 11 bytes there, so 69 blanks follow it.
    auto mst = [](char kind, const std::string& title, const std::string& content) {
        std::string d = Blank(24) + kind + Blank(6);
        d += ovp::Utf8ToCp949(title);
        d.resize(111, ' ');
        d += ovp::Utf8ToCp949(content);
        d.resize(1633, ' ');
        return d;
    };
    const std::string notice = mst('2', "시스템 점검", "<P>첫째 줄</P><P>둘째 줄</P>");
    EXPECT_TRUE(CNoticeDlg::ShowsPopup(notice));
    // Each <P> paragraph becomes one line with its own newline, and two more newlines end the
    // text. Without paragraphs, as in the all-blank record below, only those two are left after
    // the rule.
    EXPECT_EQ(CNoticeDlg::ServerNoticeText(notice), "시스템 점검\n\n" + kRule + "\n\n첫째 줄\n둘째 줄\n\n\n");
    EXPECT_FALSE(CNoticeDlg::ShowsPopup(mst('1', "x", "<P>a</P>")));
    // Short data read as blanks, never past their end.
    EXPECT_EQ(CNoticeDlg::ServerNoticeText(std::string(40, ' ')), "\n\n" + kRule + "\n\n\n\n");
    EXPECT_FALSE(CNoticeDlg::ShowsPopup(""));

    // Through the manager: kind '2' shows the popup, any other kind shows nothing.
    const auto dir = std::filesystem::temp_directory_path() / ("vexaapi-notice-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        CCommGateWnd manager(dir / "VexaAPI.ini");
        ASSERT_TRUE(manager.CreateManager());
        manager.PostServerNotice(mst('1', "x", "<P>a</P>"));
        // The notice is posted, not handled inside the call, so messages must be pumped before the
        // missing popup proves anything.
        for (int i = 0; i < 10; ++i)
            ovp::PumpOneMessage();
        EXPECT_EQ(manager.noticePopup(), nullptr);
        manager.PostServerNotice(notice);
        // Pumping stops as soon as the popup exists; the limit of ten turns a popup that never
        // comes into a failed assertion.
        for (int i = 0; i < 10 && !manager.noticePopup(); ++i)
            ovp::PumpOneMessage();
        ASSERT_NE(manager.noticePopup(), nullptr);
        EXPECT_TRUE(manager.noticePopup()->isVisible());
        EXPECT_EQ(manager.noticePopup()->windowTitle(), "NOTICE");
        EXPECT_EQ(manager.noticePopup()->text(), "시스템 점검\n\n" + kRule + "\n\n첫째 줄\n둘째 줄\n\n\n");
        manager.noticePopup()->close();  // closing only hides it
        EXPECT_FALSE(manager.noticePopup()->isVisible());
    }
    std::filesystem::remove_all(dir);
}

TEST(SessionList, RowsCloseListAndButtons)
{
    auto entry = [](const char* date, const char* key, const char* time, const char* pc) {
        std::string e = std::string(date) + key + time + pc;
        e.resize(35, ' ');
        return e;
    };
    // The reply's header takes 65 bytes, with the five-digit count at byte 10; the entries follow
    // directly.
    std::string reply = Blank(10) + "00003";
    reply.resize(65, ' ');
    reply += entry("20261214", "ABC123", "090102", "10.0.0.1");
    reply += entry("20261214", "DEF456", "101112", "192.168.100.200");
    // The count says 3, but only two entries are there.
    const auto rows = CSessionListDlg::ParseRows(reply);
    // The reply is 65 + 2 * 35 = 135 bytes long, so the parser has to stop at the end of the data,
    // whatever the count says. The assertion also guards the rows[1] accesses below.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].sessionKey, "DEF456");
    EXPECT_EQ(rows[1].time, "101112");
    EXPECT_EQ(rows[1].pcAddress, "192.168.100.200");
    EXPECT_TRUE(CSessionListDlg::ParseRows("short").empty());

    ovp::ScriptedDialogService dialogs;
    ovp::SetDialogServiceForTesting(&dialogs);
    Opener opener;
    ASSERT_TRUE(opener.Create("login"));
    CSessionListDlg dlg(reply, 5, opener.handle());
    dlg.forceCloseAndLogin();  // nothing ticked
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].text, QString::fromUtf8("선택된 정보가 없습니다!"));
    // Rows are numbered from 0, so this ticks the second entry, DEF456.
    dlg.setChecked(1, true);
    dlg.forceCloseAndLogin();
    // The close list reaches the opener as a window message, so it shows up in `lists` only after
    // pumping.
    for (int i = 0; i < 50 && opener.lists.empty(); ++i)
        ovp::PumpOneMessage();
    ASSERT_EQ(opener.lists.size(), 1u);
    const SessionCloseList& list = opener.lists[0];
    EXPECT_EQ(list.count, 1);
    // The lengths are given explicitly, so the comparison doesn't rely on a terminating zero in
    // these fixed-width fields.
    EXPECT_EQ(std::string(list.entries[0].sessionKey, 6), "DEF456");
    // The date and the time of the row are joined into one 14-character field: 20261214 and
    // 101112.
    EXPECT_EQ(std::string(list.entries[0].loginDateTime, 14), "20261214101112");
    EXPECT_EQ(std::string(list.entries[0].pcAddress, 15), "192.168.100.200");
    // `dialogs` is a local object too, so it is unregistered before it is destroyed.
    ovp::SetDialogServiceForTesting(nullptr);
}
