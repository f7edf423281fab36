// The update against ovsim's update site in a program folder of its own: new, changed and
// unchanged files, with and without a byte-order mark; every fault of the site refused with
// nothing replaced and the old program still started; a bad signature refuses the whole
// manifest; records the launcher does not install here leave the others alone.
#include <algorithm>
#include <cctype>
#include <functional>
#include <thread>

#include <QCoreApplication>

#include "common/update/UpdateCheck.h"
#include "launcher/LauncherTexts.h"
#include "launcher/ManifestUpdate.h"
#include "launcher/UpdateFiles.h"
#include "launcher/tests/LauncherTestSupport.h"
#include "platform/net/DownloadLimits.h"
#include "platform/testing/MisbehavingHttpServer.h"
#include "platform/testing/OffscreenWindow.h"

namespace ov2run {
namespace {
using namespace test;

struct Started {
    fs::path program;
    std::vector<std::string> args;
};

// One update run with recording hooks.
struct UpdateRun {
    explicit UpdateRun(const fs::path& folder, std::string key = std::string(ov::update::BuiltInPublicKey()))
        : update(Folders{folder, folder / "Desktop"},
                 UpdateHooks{.progress =
                                 [this](int done, int total) {
                                     EXPECT_GT(done, lastDone);
                                     lastDone = done;
                                     totals.push_back(total);
                                 },
                             .tell = [this](const std::u16string& text) { told.push_back(text); },
                             .start =
                                 [this](const fs::path& program, const std::vector<std::string>& args) {
                                     started.push_back({program, args});
                                     return pid_t(4242);
                                 },
                             .transfer = {},
                             .running = {}},
                 std::move(key))
    {}
    bool Told(std::u16string_view pattern) const
    {
        const std::u16string head(pattern.substr(0, pattern.find(u"%1")));
        const std::u16string tail(pattern.substr(
            pattern.find(u"%1") == std::u16string_view::npos ? pattern.size() : pattern.find(u"%1") + 2));
        for (const auto& t : told)
            if (t.find(tail) != std::u16string::npos && t.find(head) != std::u16string::npos)
                return true;
        return false;
    }
    ManifestUpdate update;
    int lastDone = 0;
    std::vector<int> totals;
    std::vector<std::u16string> told;
    std::vector<Started> started;
};

// Nothing the update made is left beside the files: no private folder, no archive.
std::vector<std::string> Leftovers(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().starts_with(".OV2Run-") || e.path().extension() == ".zip")
            names.push_back(e.path().filename().string());
    return names;
}

TEST(Update, BringsTheFolderUpToDateOrLeavesItAsItWas)
{
    const std::string v1 = StandIn("v1"), v2 = StandIn("v2"), same = "unchanged settings\n", added = "added file\n";
    struct Case {
        const char* what;
        UpdateFault fault;
        bool bom;
        bool replaced;  // the changed and the new file arrive (else both stay as they were)
        int failed;     // files refused: the unchanged one too when the manifest's values are wrong
    };
    const Case cases[] = {
        {"byte-order mark", UpdateFault::None, true, true, 0},
        {"no byte-order mark", UpdateFault::None, false, true, 0},
        {"no Content-Length, whole body", UpdateFault::NoContentLength, true, true, 0},
        {"404", UpdateFault::Missing, true, false, 2},
        {"body cut short", UpdateFault::Truncated, true, false, 2},
        {"wrong size", UpdateFault::WrongSize, true, false, 3},
        {"wrong digest", UpdateFault::WrongDigest, true, false, 3},
        {"entry named with ..", UpdateFault::DotDotEntry, true, false, 2},
        {"entry with an absolute path", UpdateFault::AbsoluteEntry, true, false, 2},
        {"entry larger than its size", UpdateFault::OversizedEntry, true, false, 2},
    };
    Site site;
    site.update.Publish("OV2", v2);
    site.update.Publish("same.ini", same);
    site.update.Publish("added.dat", added);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = FreshFolder("update");
        const fs::path folder = root / "app";
        fs::create_directories(folder);
        Write(folder / "OV2", v1);
        fs::permissions(folder / "OV2", fs::perms::owner_all);
        Write(folder / "same.ini", same);
        const auto sameTime = fs::last_write_time(folder / "same.ini");
        site.update.SetFault(c.fault);
        site.update.SetByteOrderMark(c.bom);

        UpdateRun run(folder);
        ASSERT_TRUE(run.update.Run(QUrl(QString::fromStdString(site.update.ManifestUrl()))));
        EXPECT_EQ(Read(folder / "OV2"), c.replaced ? v2 : v1);
        EXPECT_EQ(fs::exists(folder / "added.dat"), c.replaced);
        if (c.replaced) {
            EXPECT_EQ(Read(folder / "added.dat"), added);
        }
        EXPECT_EQ(fs::last_write_time(folder / "same.ini"), sameTime);
        EXPECT_EQ(fs::status(folder / "OV2").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
        EXPECT_EQ(run.update.replaced(), c.replaced ? 2 : 0);
        EXPECT_EQ(run.update.failed(), c.failed);
        EXPECT_EQ(run.Told(text::kFileFailed), !c.replaced);
        EXPECT_TRUE(Leftovers(folder).empty());
        EXPECT_FALSE(fs::exists(root / "OV2"));  // nothing written beside the folder
        // Header, three files, EXEC: a step each, one more per file; the bar ends full.
        EXPECT_EQ(run.lastDone, 8);
        EXPECT_EQ(run.totals.back(), 5);
        // The program starts, new or old, with the relay's host and port and the member.
        ASSERT_EQ(run.started.size(), 1u);
        EXPECT_EQ(run.started[0].program, folder / "OV2");
        EXPECT_EQ(run.started[0].args, (std::vector<std::string>{"127.0.0.1", "8484", "1234"}));
        fs::remove_all(root);
    }
}

TEST(Update, ABadSignatureRefusesTheWholeManifest)
{
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    site.update.SetFault(UpdateFault::BadSignature);
    const fs::path folder = FreshFolder("bad-signature");
    Write(folder / "OV2", StandIn("v1"));
    UpdateRun run(folder);
    EXPECT_FALSE(run.update.Run(QUrl(QString::fromStdString(site.update.ManifestUrl()))));
    EXPECT_EQ(Read(folder / "OV2"), StandIn("v1"));
    EXPECT_TRUE(run.started.empty());
    EXPECT_TRUE(run.Told(text::kBadSignature));
    // Only the manifest and its signature were asked for.
    EXPECT_EQ(site.web.Requests().size(), 2u);
    fs::remove_all(folder);
}

TEST(Update, RecordsThatCannotBeInstalledHereLeaveTheOthersAlone)
{
    Site site;
    site.update.Publish("OV2", StandIn("v2"));  // serves the archive
    const std::string sha = ov::update::Sha256Hex(StandIn("v2")), size = std::to_string(StandIn("v2").size());
    const std::string file = "<URL>" + site.web.Origin() + "/update/files/OV2.zip</URL><SIZE>" + size +
                             "</SIZE><SHA256>" + sha + "</SHA256>";
    struct Case {
        const char* what;
        std::string records;
        std::vector<std::string> installed;  // files of the folder afterwards
        int started;
    };
    const std::string exec = "<PKT><TYPE>EXEC</TYPE><FILE>OV2.exe</FILE><PARAMS> 127.0.0.1 8484 1234</PARAMS></PKT>";
    const Case cases[] = {
        {"COM registration and system folder beside a plain file",
         "<PKT><TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>reg.dll</FILE><REG>Y</REG>" + file +
             "</PKT><PKT><TYPE>FILE</TYPE><DIR>SYSTEM</DIR><FILE>sys.dll</FILE>" + file +
             "</PKT><PKT><TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>OV2.exe</FILE>" + file + "</PKT>" + exec,
         {"OV2"},
         1},
        {"a record without a digest is not installed",
         "<PKT><TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>OV2</FILE><URL>" + site.web.Origin() +
             "/update/files/OV2.zip</URL></PKT>" + exec,
         {},
         0},
        {"parameters that are no relay address start nothing",
         "<PKT><TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>OV2</FILE>" + file +
             "</PKT><PKT><TYPE>EXEC</TYPE><FILE>OV2</FILE><PARAMS> 127.0.0.1 8484 1234; rm -rf ~</PARAMS></PKT>",
         {"OV2"},
         0},
        {"an EXEC record for a file the manifest does not list starts nothing",
         "<PKT><TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>OV2</FILE>" + file +
             "</PKT><PKT><TYPE>EXEC</TYPE><FILE>other</FILE><PARAMS> 127.0.0.1 8484 1234</PARAMS></PKT>",
         {"OV2", "other"},
         0},
        {"two EXEC records start twice",
         "<PKT><TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>OV2</FILE>" + file + "</PKT>" + exec + exec,
         {"OV2"},
         2},
        {"an EXEC record for a missing file starts nothing", exec, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = FreshFolder("records");
        if (std::string(c.what).find("does not list") != std::string::npos)
            Write(folder / "other", "a program nobody vouches for");
        for (const std::string& header :
             {std::string("<PKT><RTN>OK</RTN><SERIAL>1</SERIAL></PKT>"), std::string("<PKT></PKT>")}) {
            const std::string manifest = "\xEF\xBB\xBF" + header + c.records;
            UpdateRun run(folder);
            const bool valid = header.find("OK") != std::string::npos;
            EXPECT_EQ(run.update.Apply(manifest, SignUpdateManifest(manifest)), valid);
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().filename() != "OV2Run.serial")  // the accepted manifest's serial
                    names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            // Without the header's RTN OK nothing is compared, fetched or started.
            if (valid) {
                EXPECT_EQ(names, c.installed);
                EXPECT_EQ(int(run.started.size()), c.started);
            } else {
                EXPECT_TRUE(run.started.empty());
            }
        }
        fs::remove_all(folder);
    }
}

// The maker's key of a release build: not the committed test key.
constexpr char kReleaseKey[] =
    "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEAMXpA9e3IM2xXYhXRM45BiYGyIKK2HqEQgbWJX2YbqlU=\n-----END PUBLIC "
    "KEY-----\n";

// Which manifests are trusted: an older one than the last accepted is refused (the same one again
// is not), one without a serial is refused, a build without a key installs nothing and says why, a
// release build refuses what the committed test key signed, an oversized manifest is refused before
// its signature is looked at. Whatever is refused leaves the folder as it was and starts nothing.
TEST(Update, OnlyATrustedManifestNoOlderThanTheLastIsApplied)
{
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    const QUrl url(QString::fromStdString(site.update.ManifestUrl()));
    struct Case {
        const char* what;
        std::function<void()> serve;  // before the run
        std::string key;
        std::u16string_view told;  // empty: accepted
    };
    const std::string testKey(ov::update::BuiltInPublicKey());
    const Case cases[] = {
        {"a newer manifest", [&] { site.update.SetSerial(200); }, testKey, {}},
        {"the same manifest again", [] {}, testKey, {}},
        {"an older genuine manifest", [&] { site.update.SetSerial(150); }, testKey, text::kRollback},
        {"the committed test key on a release build", [] {}, kReleaseKey, text::kBadSignature},
        {"a manifest over its cap",
         [] {
             ovp::SetLimitsFor(ovp::DownloadKind::Manifest, {200, std::chrono::seconds(5), std::chrono::seconds(10)});
         },
         testKey, text::kManifestFailed},
    };
    const fs::path folder = FreshFolder("trust");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(folder / "OV2", StandIn("v1"));
        c.serve();
        const std::string before = Read(folder / "OV2Run.serial");
        UpdateRun run(folder, c.key);
        const bool accepted = run.update.Run(url);
        ovp::ResetDownloadLimits();
        EXPECT_EQ(accepted, c.told.empty());
        EXPECT_EQ(Read(folder / "OV2"), StandIn(accepted ? "v2" : "v1"));
        EXPECT_EQ(run.started.size(), accepted ? 1u : 0u);
        if (!c.told.empty()) {
            EXPECT_TRUE(run.Told(c.told));
            EXPECT_EQ(Read(folder / "OV2Run.serial"), before) << "a refused manifest keeps no serial";
        }
    }
    EXPECT_EQ(KeptSerial(folder), 200u);
    fs::remove_all(folder);
}

// A build without a key installs nothing, starts what is installed as the manifest's start
// record says and tells once that updates are off; no manifest, nothing started.
TEST(Update, WithoutAKeyTheInstalledProgramsStart)
{
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    const fs::path folder = FreshFolder("no-key");
    Write(folder / "OV2", StandIn("v1"));
    UpdateRun run(folder, "");
    EXPECT_FALSE(run.update.Run(QUrl(QString::fromStdString(site.update.ManifestUrl()))));
    EXPECT_EQ(Read(folder / "OV2"), StandIn("v1"));
    ASSERT_EQ(run.started.size(), 1u);
    EXPECT_EQ(run.started[0].program, folder / "OV2");
    EXPECT_EQ(run.started[0].args, (std::vector<std::string>{"127.0.0.1", "8484", "1234"}));
    EXPECT_EQ(run.told, std::vector<std::u16string>{std::u16string(text::kUpdatesOff)});
    EXPECT_EQ(run.update.told(), 0) << "no failure: the window closes after the start";
    EXPECT_FALSE(fs::exists(folder / "OV2Run.serial"));
    EXPECT_TRUE(Leftovers(folder).empty());

    UpdateRun none(folder, "");
    EXPECT_FALSE(none.update.Run(QUrl(QString::fromStdString(site.web.Origin() + "/no/manifest.txt"))));
    EXPECT_TRUE(none.started.empty());
    EXPECT_TRUE(none.Told(text::kManifestFailed));
    fs::remove_all(folder);
}

// A kept serial that cannot be read is kept aside and told, and the update goes on as a first
// run's; one that cannot be kept aside stops the update, says so, and the installed program starts.
TEST(Update, AnUnreadableKeptSerialIsKeptAsideAndTold)
{
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    site.update.SetSerial(40);
    const QUrl url(QString::fromStdString(site.update.ManifestUrl()));
    for (const std::string& kept : {std::string("12x\n"), std::string(""), std::string(30, '9')}) {
        SCOPED_TRACE(kept);
        const fs::path folder = FreshFolder("bad-serial");
        Write(folder / "OV2", StandIn("v1"));
        Write(folder / "OV2Run.serial", kept);
        EXPECT_EQ(ReadKeptSerial(folder), std::nullopt);
        UpdateRun run(folder);
        EXPECT_TRUE(run.update.Run(url));
        EXPECT_TRUE(run.Told(text::kSerialUnreadable));
        EXPECT_EQ(Read(folder / "OV2Run.serial.bad"), kept);
        EXPECT_EQ(KeptSerial(folder), 40u);
        EXPECT_EQ(Read(folder / "OV2"), StandIn("v2"));
        fs::remove_all(folder);
    }
    // Kept aside there is no room (a folder of that name): nothing is updated and the user is told
    // that, and which files to clear, at every start; the installed program starts each time.
    const fs::path folder = FreshFolder("stuck-serial");
    Write(folder / "OV2", StandIn("v1"));
    Write(folder / "OV2Run.serial", "12x\n");
    fs::create_directory(folder / "OV2Run.serial.bad");
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        UpdateRun run(folder);
        EXPECT_FALSE(run.update.Run(url));
        EXPECT_EQ(run.told, std::vector<std::u16string>{std::u16string(text::kSerialStuck)});
        EXPECT_GT(run.update.told(), 0) << "the window stays open for it";
        ASSERT_EQ(run.started.size(), 1u);
        EXPECT_EQ(run.started[0].program, folder / "OV2");
        EXPECT_EQ(run.started[0].args, (std::vector<std::string>{"127.0.0.1", "8484", "1234"}));
        EXPECT_EQ(Read(folder / "OV2"), StandIn("v1"));
        EXPECT_EQ(Read(folder / "OV2Run.serial"), "12x\n");
        EXPECT_TRUE(fs::is_directory(folder / "OV2Run.serial.bad"));
        EXPECT_TRUE(Leftovers(folder).empty());
    }
    fs::remove_all(folder);
}

TEST(Update, AManifestWithoutASerialIsRefused)
{
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    const fs::path folder = FreshFolder("no-serial");
    const std::string manifest = "\xEF\xBB\xBF<PKT><RTN>OK</RTN></PKT>";
    for (const std::string& m : {manifest, std::string("\xEF\xBB\xBF<PKT><RTN>OK</RTN><SERIAL>12a</SERIAL></PKT>")}) {
        UpdateRun run(folder);
        EXPECT_FALSE(run.update.Apply(m, SignUpdateManifest(m)));
        EXPECT_TRUE(run.Told(text::kNoSerial));
    }
    fs::remove_all(folder);
}

// Missing sub-folders are made inside the program folder only; a record whose folder is missing
// elsewhere, or that leads out of its folder, is refused, logged and told, and the rest goes on.
TEST(Update, SubFoldersAreMadeOnlyInsideTheProgramFolder)
{
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    const std::string file = "<URL>" + site.web.Origin() + "/update/files/OV2.zip</URL><SIZE>" +
                             std::to_string(StandIn("v2").size()) + "</SIZE><SHA256>" +
                             ov::update::Sha256Hex(StandIn("v2")) + "</SHA256>";
    const fs::path root = FreshFolder("sub-folders");
    const fs::path folder = root / "app", outside = root / "outside";
    fs::create_directories(folder / "Desktop");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, folder / "link");
    const auto record = [&](const char* dir, const char* name) {
        return std::string("<PKT><TYPE>FILE</TYPE><DIR>") + dir + "</DIR><FILE>" + name + "</FILE>" + file + "</PKT>";
    };
    const std::string manifest = "\xEF\xBB\xBF<PKT><RTN>OK</RTN><SERIAL>5</SERIAL></PKT>" +
                                 record("APPPATH", "data\\new\\OV2.dat") + record("DESKTOP", "new\\OV2.dat") +
                                 record("APPPATH", "link\\new\\OV2.dat") + record("SYSTEM", "OV2.dll");
    UpdateRun run(folder);
    ASSERT_TRUE(run.update.Apply(manifest, SignUpdateManifest(manifest)));
    EXPECT_EQ(Read(folder / "data/new/OV2.dat"), StandIn("v2"));
    EXPECT_FALSE(fs::exists(folder / "Desktop/new"));
    EXPECT_FALSE(fs::exists(outside / "new"));
    EXPECT_EQ(run.update.replaced(), 1);
    int refusals = 0;
    for (const auto& t : run.told)
        refusals += t.find(u"설치할 수 없는 위치") != std::u16string::npos;
    EXPECT_EQ(refusals, 3);
    fs::remove_all(root);
}

// A launcher killed during its update leaves its private folders; the next one clears them, in
// the program folder and below, but not while another launcher works there, and never through
// a link or anything but such a folder.
TEST(Update, FoldersLeftByAKilledLauncherAreClearedAtTheNextStart)
{
    Site site;
    const fs::path root = FreshFolder("leftovers");
    const fs::path folder = root / "app", elsewhere = root / "elsewhere";
    for (const fs::path& p : {folder / ".OV2Run-a1B2c3", folder / "sub/.OV2Run-Zz9Yy8", elsewhere / ".OV2Run-keep01"})
        fs::create_directories(p), Write(p / "OV2.zip", "half an archive");
    Write(folder / ".OV2Run-file01", "a file of that name is no folder of ours");
    fs::create_directory_symlink(elsewhere, folder / ".OV2Run-link01");
    const QUrl url(QString::fromStdString(site.update.ManifestUrl()));
    {
        // Another launcher updates: this one waits, says so, and touches nothing meanwhile.
        auto other = std::make_unique<LauncherLock>(folder);
        ASSERT_TRUE(other->ok());
        UpdateRun waiting(folder);
        std::thread t([&] { waiting.update.Run(url); });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(fs::exists(folder / ".OV2Run-a1B2c3")) << "another launcher's folder";
        EXPECT_TRUE(site.web.Requests().empty()) << "the waiting launcher fetched something";
        other.reset();
        t.join();
        EXPECT_EQ(waiting.told, std::vector<std::u16string>{std::u16string(text::kWaitingForLauncher)});
        EXPECT_FALSE(fs::exists(folder / ".OV2Run-a1B2c3")) << "cleared once the other was done";
    }
    fs::create_directories(folder / ".OV2Run-a1B2c3");
    const PrivateFolder live(folder / "sub");  // of a launcher at work
    UpdateRun run(folder);
    run.update.Run(url);
    EXPECT_TRUE(fs::exists(live.path()));
    EXPECT_FALSE(fs::exists(folder / ".OV2Run-a1B2c3"));
    EXPECT_FALSE(fs::exists(folder / "sub/.OV2Run-Zz9Yy8"));
    EXPECT_TRUE(fs::exists(folder / ".OV2Run-file01"));
    EXPECT_TRUE(fs::is_symlink(folder / ".OV2Run-link01"));
    EXPECT_TRUE(fs::exists(elsewhere / ".OV2Run-keep01/OV2.zip"));
    fs::remove_all(root);
}

// Every way a server can misbehave, for the manifest and for an archive: the update ends within
// the download's time-out, holds no more than the cap, leaves no temporary behind, keeps the old
// file and tells the user.
TEST(Update, AMisbehavingServerEndsTheDownloadWithinItsLimits)
{
    using F = ovp::test::MisbehavingHttpServer::Fault;
    using namespace std::chrono_literals;
    ovp::test::MisbehavingHttpServer bad(300ms);
    ovp::SetLimitsFor(ovp::DownloadKind::Manifest, {64 * 1024, 700ms, 2500ms});
    ovp::SetLimitsFor(ovp::DownloadKind::Archive, {0, 700ms, 2500ms});
    const std::string size = std::to_string(StandIn("v2").size());
    for (F fault : {F::Stall, F::Endless, F::Huge, F::Trickle, F::Cut}) {
        for (const bool archive : {false, true}) {
            SCOPED_TRACE(std::string(ovp::test::MisbehavingHttpServer::Path(fault)) +
                         (archive ? " archive" : " manifest"));
            const fs::path folder = FreshFolder("misbehaving");
            Write(folder / "OV2", StandIn("v1"));
            UpdateRun run(folder);
            const long long sentBefore = bad.bytesSent();
            const auto begin = std::chrono::steady_clock::now();
            if (archive) {
                const std::string m =
                    "\xEF\xBB\xBF<PKT><RTN>OK</RTN><SERIAL>7</SERIAL></PKT><PKT><TYPE>FILE</TYPE><DIR>"
                    "APPPATH</DIR><FILE>OV2</FILE><URL>" +
                    bad.Url(fault) + "</URL><SIZE>" + size + "</SIZE><SHA256>" + ov::update::Sha256Hex(StandIn("v2")) +
                    "</SHA256></PKT>";
                EXPECT_TRUE(run.update.Apply(m, SignUpdateManifest(m)));
                EXPECT_TRUE(run.Told(text::kFileFailed));
            } else {
                EXPECT_FALSE(run.update.Run(QUrl(QString::fromStdString(bad.Url(fault)))));
                EXPECT_TRUE(run.Told(text::kManifestFailed));
            }
            EXPECT_LT(std::chrono::steady_clock::now() - begin, 2500ms + 7500ms);
            EXPECT_EQ(Read(folder / "OV2"), StandIn("v1"));
            EXPECT_TRUE(Leftovers(folder).empty());
            // No more than the cap and what the sockets hold on the way.
            EXPECT_LT(bad.bytesSent() - sentBefore, 16ll << 20);
            EXPECT_TRUE(ovp::test::ServeUntil([&] { return bad.open() == 0; }, 10s));
            fs::remove_all(folder);
        }
    }
    ovp::ResetDownloadLimits();
}

// A manifest that does not come is told with why in the launcher's Korean, whatever the network
// library called it ("Out of memory" for a head that never ends, "timed out" for a silent one).
TEST(Update, AManifestThatDoesNotComeIsToldWhyInTheLaunchersWords)
{
    using F = ovp::test::MisbehavingHttpServer::Fault;
    using namespace std::chrono_literals;
    ovp::test::MisbehavingHttpServer bad(300ms);
    ovp::SetLimitsFor(ovp::DownloadKind::Manifest, {64 * 1024, 700ms, 2500ms});
    struct Case {
        F fault;
        std::u16string why;  // empty: any of the launcher's words
    };
    const Case cases[] = {
        {F::Stall, std::u16string(text::kWhyStalled)},
        {F::Error, u"서버의 응답 코드가 500입니다"},
        {F::Cut, std::u16string(text::kWhyCutShort)},
        {F::Huge, std::u16string(text::kWhyTooBig)},
        {F::FloodHead, {}},
        {F::Garbage, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ovp::test::MisbehavingHttpServer::Path(c.fault));
        const fs::path folder = FreshFolder("told-why");
        UpdateRun run(folder);
        EXPECT_FALSE(run.update.Run(QUrl(QString::fromStdString(bad.Url(c.fault)))));
        ASSERT_EQ(run.told.size(), 1u);
        const std::u16string& told = run.told[0];
        EXPECT_TRUE(run.Told(text::kManifestFailed)) << QString::fromStdU16String(told).toStdString();
        if (!c.why.empty()) {
            EXPECT_NE(told.find(c.why), std::u16string::npos) << QString::fromStdU16String(told).toStdString();
        }
        // No word of the network library's: the user reads Korean and numbers only.
        EXPECT_EQ(std::count_if(told.begin(), told.end(), [](char16_t ch) { return ch < 0x80 && std::isalpha(ch); }), 0)
            << QString::fromStdU16String(told).toStdString();
        fs::remove_all(folder);
    }
    ovp::ResetDownloadLimits();
}

}  // namespace
}  // namespace ov2run
