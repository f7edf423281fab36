// The launcher copy from end to end: the launcher updates "OV2RunN" from the signed manifest and
// leaves the manifest and its signature beside it; the user-interface program's check then puts
// the copy in place of the launcher, keeping the previous one. A copy changed afterwards is not
// installed.
#include "launcher/ManifestUpdate.h"
#include "launcher/tests/LauncherTestSupport.h"
#include "ui/app/LauncherCopy.h"

namespace ov2run {
namespace {
using namespace test;

TEST(LauncherCopy, AVerifiedCopyReplacesTheLauncherATamperedOneDoesNot)
{
    Site site;
    const std::string fresh = "#!/bin/sh\n# the new launcher\n";
    site.update.Publish("OV2RunN", fresh);
    struct Case {
        const char* what;
        std::string tamper;  // written over the copy after the update ("" : none)
        ovui::LauncherCopyResult result;
    };
    const Case cases[] = {
        {"as the update left it", "", ovui::LauncherCopyResult::Replaced},
        {"changed after the update", "#!/bin/sh\n# not the maker's\n", ovui::LauncherCopyResult::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = FreshFolder("launcher-copy");
        Write(folder / "OV2Run", "old launcher");
        ManifestUpdate update(Folders{folder, folder / "Desktop"}, {});
        ASSERT_TRUE(update.Run(QUrl(QString::fromStdString(site.update.ManifestUrl()))));
        ASSERT_EQ(Read(folder / "OV2RunN"), fresh);
        EXPECT_EQ(Read(folder / "OV2RunN.manifest"), site.update.Manifest());
        if (!c.tamper.empty())
            Write(folder / "OV2RunN", c.tamper);
        EXPECT_EQ(ovui::InstallLauncherCopy(folder), c.result);
        const bool replaced = c.result == ovui::LauncherCopyResult::Replaced;
        EXPECT_EQ(Read(folder / "OV2Run"), replaced ? fresh : "old launcher");
        EXPECT_EQ(fs::exists(folder / "OV2Run.old"), replaced);
        if (replaced) {
            // The user interface checks again at its next starts: the previous launcher stays kept.
            EXPECT_EQ(ovui::InstallLauncherCopy(folder), ovui::LauncherCopyResult::NothingToDo);
            EXPECT_EQ(Read(folder / "OV2Run.old"), "old launcher");
            EXPECT_EQ(Read(folder / "OV2Run"), fresh);
        }
        fs::remove_all(folder);
    }
}

}  // namespace
}  // namespace ov2run
