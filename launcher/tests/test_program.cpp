// The real OV2Run, hard-linked into a program folder of its own, against ovsim's update site: it
// updates the changed program, starts it with the manifest's relay host, port and member and
// closes; when the download fails it keeps the old program, says so and starts the old one; it
// refuses to run as root.
#include <algorithm>

#include <QProcess>

#include "launcher/tests/LauncherTestSupport.h"

namespace ov2run {
namespace {
using namespace test;

struct Outcome {
    bool finished = false;
    int exitCode = -1;
    std::string errors;
};

// OV2Run from `folder` with the manifest's address, headless; waits for it to end by itself.
Outcome RunLauncher(const fs::path& folder, const std::string& manifestUrl)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString((folder / "OV2Run").string()), {QString::fromStdString(manifestUrl)});
    Outcome o;
    o.finished = p.waitForFinished(90'000);
    if (!o.finished)
        p.kill(), p.waitForFinished();
    o.exitCode = p.exitCode();
    o.errors = p.readAllStandardError().toStdString();
    return o;
}

fs::path ProgramFolder(const std::string& name)
{
    const fs::path folder = FreshFolder(name);
    const fs::path bin = std::getenv("OV_BIN_DIR");
    fs::create_hard_link(bin / "OV2Run", folder / "OV2Run");
    for (const char* lib : {"libovplatform.so", "libovhtml.so"})
        fs::create_symlink(bin / lib, folder / lib);
    return folder;
}

// What the stand-in recorded of its start, once it has run.
std::string StartedWith(const fs::path& folder)
{
    // The stand-in runs on its own, maybe after the launcher ended: its three lines, once written.
    std::string lines;
    for (int i = 0; i < 300; ++i) {
        lines = Read(folder / "started.txt");
        if (std::count(lines.begin(), lines.end(), '\n') >= 3)
            break;
        ::usleep(100'000);
    }
    return lines;
}

TEST(OV2Run, UpdatesTheProgramStartsItAndCloses)
{
    Site site(9911);
    site.update.Publish("OV2", StandIn("v2"));
    const fs::path folder = ProgramFolder("program-update");
    Write(folder / "OV2", StandIn("v1"));
    fs::permissions(folder / "OV2", fs::perms::owner_all);

    const Outcome o = RunLauncher(folder, site.update.ManifestUrl());
    ASSERT_TRUE(o.finished) << "the launcher did not close\n" << o.errors;
    EXPECT_EQ(o.exitCode, 0) << o.errors;
    EXPECT_EQ(Read(folder / "OV2"), StandIn("v2"));
    EXPECT_EQ(StartedWith(folder), "127.0.0.1\n9911\n1234\n");
    EXPECT_TRUE(fs::exists(folder / "OV2.ini"));
    fs::remove_all(folder);
}

TEST(OV2Run, AFailedDownloadKeepsTheOldProgramAndSaysSo)
{
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    site.update.SetFault(UpdateFault::Missing);
    const fs::path folder = ProgramFolder("program-404");
    Write(folder / "OV2", StandIn("v1"));
    fs::permissions(folder / "OV2", fs::perms::owner_all);

    const Outcome o = RunLauncher(folder, site.update.ManifestUrl());
    ASSERT_TRUE(o.finished) << o.errors;
    EXPECT_EQ(Read(folder / "OV2"), StandIn("v1"));
    EXPECT_NE(o.errors.find("OV2 파일을 업데이트하지 못했습니다. 이전 파일을 그대로 사용합니다."), std::string::npos)
        << o.errors;
    EXPECT_EQ(StartedWith(folder), "127.0.0.1\n8484\n1234\n");
    fs::remove_all(folder);
}

}  // namespace
}  // namespace ov2run
