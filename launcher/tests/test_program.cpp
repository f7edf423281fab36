// The real OV2Run, hard-linked into a program folder of its own, against ovsim's update site: it
// updates the changed program, starts it with the manifest's relay host, port and member and
// closes; when the download fails it keeps the old program, says so and starts the old one; it
// refuses to run as root.
#include <algorithm>

#include <QProcess>

#include "launcher/tests/LauncherTestSupport.h"
#include "platform/testing/MisbehavingHttpServer.h"

namespace ov2run {
namespace {
using namespace test;

struct Outcome {
    bool finished = false;
    int exitCode = -1;
    std::string errors;
};

// Starts OV2Run from `folder` with the manifest's address, headless.
void StartLauncher(QProcess& p, const fs::path& folder, const std::string& manifestUrl)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString((folder / "OV2Run").string()), {QString::fromStdString(manifestUrl)});
}

// Ends a launcher that stays open, as the system ends a program.
void EndLauncher(QProcess& p)
{
    p.terminate();
    if (!p.waitForFinished(20'000))
        p.kill(), p.waitForFinished();
}

// OV2Run from `folder` with the manifest's address, headless; waits for it to end by itself.
Outcome RunLauncher(const fs::path& folder, const std::string& manifestUrl)
{
    QProcess p;
    StartLauncher(p, folder, manifestUrl);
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
    for (const char* lib : {"libovplatform.so", "libovkeyring.so", "libovnet.so", "libovhtml.so"})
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

TEST(OV2Run, AFailedDownloadKeepsTheOldProgramSaysSoAndStaysOpen)
{
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    site.update.SetFault(UpdateFault::Missing);
    const fs::path folder = ProgramFolder("program-404");
    Write(folder / "OV2", StandIn("v1"));
    fs::permissions(folder / "OV2", fs::perms::owner_all);

    QProcess p;
    StartLauncher(p, folder, site.update.ManifestUrl());
    EXPECT_EQ(StartedWith(folder), "127.0.0.1\n8484\n1234\n");
    EXPECT_EQ(Read(folder / "OV2"), StandIn("v1"));
    // Well past the second after which a clean update closes: the failure stays shown.
    EXPECT_FALSE(p.waitForFinished(3000)) << p.readAllStandardError().toStdString();
    EndLauncher(p);
    const std::string errors = p.readAllStandardError().toStdString();
    EXPECT_NE(errors.find("OV2 파일을 업데이트하지 못했습니다. 이전 파일을 그대로 사용합니다."), std::string::npos)
        << errors;
    fs::remove_all(folder);
}

// A launcher killed while an archive is on its way leaves its private folder; the next start
// clears it.
TEST(OV2Run, TheNextStartClearsWhatAKilledLauncherLeft)
{
    ovp::test::MisbehavingHttpServer stalling;
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    const std::string manifest =
        "\xEF\xBB\xBF<PKT><RTN>OK</RTN><SERIAL>1</SERIAL></PKT><PKT><TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>OV2</FILE>"
        "<URL>" +
        stalling.Url(ovp::test::MisbehavingHttpServer::Fault::Stall) + "</URL><SIZE>10</SIZE><SHA256>" +
        std::string(64, 'a') + "</SHA256></PKT>";
    site.web.AddPage("/stalled.txt", manifest, "text/plain; charset=utf-8");
    site.web.AddPage("/stalled.txt.sig", SignUpdateManifest(manifest), "text/plain");
    const fs::path folder = ProgramFolder("program-killed");
    Write(folder / "OV2", StandIn("v1"));
    fs::permissions(folder / "OV2", fs::perms::owner_all);
    const auto leftovers = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(folder))
            n += e.path().filename().string().starts_with(".OV2Run-");
        return n;
    };
    {
        QProcess p;
        StartLauncher(p, folder, site.web.Origin() + "/stalled.txt");
        for (int i = 0; i < 600 && stalling.open() == 0; ++i)
            ::usleep(100'000);
        ASSERT_EQ(stalling.open(), 1);
        p.kill();
        p.waitForFinished();
    }
    ASSERT_GT(leftovers(), 0);
    const Outcome o = RunLauncher(folder, site.update.ManifestUrl());
    ASSERT_TRUE(o.finished) << o.errors;
    EXPECT_EQ(Read(folder / "OV2"), StandIn("v2"));
    EXPECT_EQ(leftovers(), 0);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace ov2run
