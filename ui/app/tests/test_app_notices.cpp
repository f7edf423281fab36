// What OV2 tells the user of its own files: at start-up a config.dat that could not be saved
// after its settings were migrated, a recent-stock list that could not be read, each told in a
// box once and in the log strip, also when it happened before the strip was wired; at exit the
// lists that could not be saved.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "common/config/ConfigFile.h"
#include "common/packet/Packet.h"
#include "platform/shell/DialogService.h"
#include "platform/testing/ScriptedDialogService.h"
#include "platform/text/TextFile.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/log/CLogWnd.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;

int LogLinesWith(COV2App& app, const QString& part)
{
    auto* log = dynamic_cast<CLogWnd*>(app.MainFrame()->View().PaneWidget(CChildView::Pane::LogStrip));
    int n = 0;
    if (log)
        for (const auto& e : log->Entries())
            n += QString::fromStdU16String(e->GetTag("MSG")).contains(part);
    return n;
}

int BoxesWith(const ovp::ScriptedDialogService& dialogs, const QString& part)
{
    int n = 0;
    for (const auto& q : dialogs.asked())
        n += q.kind == ovp::ScriptedDialogService::Question::Kind::MessageBox && q.text.contains(part);
    return n;
}

TEST(AppNotices, FileTroublesAtStartUpAreToldOnce)
{
    const fs::path bin = std::getenv("OV_BIN_DIR");
    ::unsetenv("OV2_TEST_ANSWERS");
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
        QString told;
    } cases[] = {
        {"config.dat whose migrated settings no longer fit",
         [](const fs::path& folder) {
             // Settings of an older version at the size limit: the migration makes them larger.
             std::string text = "<PKT><HOLD>1</HOLD><B></B></PKT>";
             text.insert(text.find("</B>"), std::string(ov::ConfigFile::kMaxText - text.size(), 'b'));
             ov::ConfigFile file(folder / "config.dat", ov::ConfigFile::BuildKey("OrbanV", 1234));
             ASSERT_EQ(file.Save(ov::EnginePacket(text), nullptr).result, ov::ConfigFile::SaveResult::Saved);
         },
         QStringLiteral("환경파일을 저장할수 없습니다.")},
        {"sch.dat too large to read",
         [](const fs::path& folder) {
             std::ofstream(folder / "sch.dat") << "x";
             fs::resize_file(folder / "sch.dat", ovp::TextFile::kMaxBytes + 1);
         },
         QStringLiteral("sch.dat.unreadable-")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = bin / ".." / "ui-app-tmp" / ("notices-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::create_symlink(bin / "libOVCommDEC.so", folder / "libOVCommDEC.so");
        c.plant(folder);
        ovp::ScriptedDialogService dialogs;
        ovp::SetDialogServiceForTesting(&dialogs);
        {
            COV2App app(folder);
            ASSERT_TRUE(app.InitInstance({"127.0.0.1", "1", "1234"}));
            EXPECT_EQ(BoxesWith(dialogs, c.told), 1);
            // The strip is wired when the relay session starts; the notice waited for it.
            app.SetLogStrip(app.MainFrame()->View().PaneHandle(CChildView::Pane::LogStrip));
            QElapsedTimer t;
            t.start();
            while (LogLinesWith(app, c.told) == 0 && t.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_EQ(LogLinesWith(app, c.told), 1);
            // A second failed save is logged again, but asks no second box.
            app.SaveConfig();
            app.SaveConfig();
            EXPECT_EQ(BoxesWith(dialogs, c.told), 1);
        }
        ovp::SetDialogServiceForTesting(nullptr);
        fs::remove_all(folder);
    }
}

// The lists saved at exit cannot be written: the user hears of each in a box before the program
// ends.
TEST(AppNotices, AFailedListSaveAtExitIsTold)
{
    const fs::path bin = std::getenv("OV_BIN_DIR");
    ::unsetenv("OV2_TEST_ANSWERS");
    const fs::path folder = bin / ".." / "ui-app-tmp" / ("exit-save-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::create_symlink(bin / "libOVCommDEC.so", folder / "libOVCommDEC.so");
    ovp::ScriptedDialogService dialogs;
    ovp::SetDialogServiceForTesting(&dialogs);
    {
        COV2App app(folder);
        ASSERT_TRUE(app.InitInstance({"127.0.0.1", "1", "1234"}));
        for (const char* name : {"sch.dat", "ova.cfg"})
            fs::create_directories(folder / name / "in-the-way");
        app.ExitInstance();
        EXPECT_EQ(BoxesWith(dialogs, QStringLiteral("최근 종목 파일(sch.dat)을 저장할 수 없습니다.")), 1);
        EXPECT_EQ(BoxesWith(dialogs, QStringLiteral("종목 목록 파일(ova.cfg)을 저장할 수 없습니다.")), 1);
    }
    ovp::SetDialogServiceForTesting(nullptr);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace ovui
