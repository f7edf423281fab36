// The update against ovsim's update site in a program folder of its own: new, changed and
// unchanged files, with and without a byte-order mark; every fault of the site refused with
// nothing replaced and the old program still started; a bad signature refuses the whole
// manifest; records the launcher does not install here leave the others alone.
#include <algorithm>

#include <QCoreApplication>

#include "common/update/UpdateCheck.h"
#include "launcher/LauncherTexts.h"
#include "launcher/ManifestUpdate.h"
#include "launcher/tests/LauncherTestSupport.h"

namespace ov2run {
namespace {
using namespace test;

struct Started {
    fs::path program;
    std::vector<std::string> args;
};

// One update run with recording hooks.
struct UpdateRun {
    explicit UpdateRun(const fs::path& folder)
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
                                 }})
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
        if (e.path().filename().string().starts_with(".OV2Run") || e.path().extension() == ".zip")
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
        if (c.replaced)
            EXPECT_EQ(Read(folder / "added.dat"), added);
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
        for (const std::string& header : {std::string("<PKT><RTN>OK</RTN></PKT>"), std::string("<PKT></PKT>")}) {
            const std::string manifest = "\xEF\xBB\xBF" + header + c.records;
            UpdateRun run(folder);
            const bool valid = header.find("OK") != std::string::npos;
            EXPECT_EQ(run.update.Apply(manifest, SignUpdateManifest(manifest)), valid);
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(folder))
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

}  // namespace
}  // namespace ov2run
