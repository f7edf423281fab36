// The launcher copy is put in place only when the signed update manifest that the launcher left
// beside it vouches for it (signature under the built-in key, the copy's size and SHA-256); it is
// written under a temporary name and renamed, the previous launcher is kept, and a copy that fails
// the check leaves the launcher as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "common/update/UpdateCheck.h"
#include "sim/web/UpdateSite.h"
#include "ui/app/LauncherCopy.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;

void Write(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}
std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// A manifest as the launcher leaves it: its record of the copy with that size and digest.
std::string Manifest(const std::string& copy, const std::string& name = "OV2RunN.exe")
{
    return "\xEF\xBB\xBF<PKT><RTN>OK</RTN></PKT><PKT><TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>" + name +
           "</FILE><SIZE>" + std::to_string(copy.size()) + "</SIZE><SHA256>" + ov::update::Sha256Hex(copy) +
           "</SHA256></PKT>";
}

class LauncherCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("launcher-copy-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        Write(folder / "OV2Run", "old launcher");
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(LauncherCopy, OnlyACopyThatTheSignedManifestVouchesForReplacesTheLauncher)
{
    const std::string fresh = "new launcher \x01\x02\xff";
    const std::string good = Manifest(fresh);
    struct Case {
        const char* what;
        bool writeCopy;
        std::string manifest;   // "-" for none
        std::string signature;  // "-" for none
        LauncherCopyResult result;
        bool replaced;
    };
    const Case cases[] = {
        {"no copy", false, good, SignUpdateManifest(good), LauncherCopyResult::NothingToDo, false},
        {"no manifest", true, "-", "-", LauncherCopyResult::Refused, false},
        {"no signature", true, good, "-", LauncherCopyResult::Refused, false},
        {"a signature of other bytes", true, good, SignUpdateManifest(good + " "), LauncherCopyResult::Refused, false},
        {"another file's digest", true, Manifest("tampered"), SignUpdateManifest(Manifest("tampered")),
         LauncherCopyResult::Refused, false},
        {"no record of the copy", true, Manifest(fresh, "OV2"), SignUpdateManifest(Manifest(fresh, "OV2")),
         LauncherCopyResult::Refused, false},
        {"vouched for", true, good, SignUpdateManifest(good), LauncherCopyResult::Replaced, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"OV2Run", "OV2RunN", "OV2RunN.manifest", "OV2RunN.manifest.sig", "OV2Run.old"})
            fs::remove(folder / name);
        Write(folder / "OV2Run", "old launcher");
        if (c.writeCopy)
            Write(folder / "OV2RunN", fresh);
        if (c.manifest != "-")
            Write(folder / "OV2RunN.manifest", c.manifest);
        if (c.signature != "-")
            Write(folder / "OV2RunN.manifest.sig", c.signature);
        EXPECT_EQ(InstallLauncherCopy(folder), c.result);
        EXPECT_EQ(Read(folder / "OV2Run"), c.replaced ? fresh : "old launcher");
        EXPECT_EQ(fs::exists(folder / "OV2Run.old"), c.replaced);
        if (c.replaced) {
            EXPECT_EQ(Read(folder / "OV2Run.old"), "old launcher");
            EXPECT_EQ(fs::status(folder / "OV2Run").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
        }
        // Nothing is left under a temporary name.
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
}

TEST(ManifestCrc, ReadAsTheUpdaterReadsIt)
{
    using ov::update::ParseManifestCrc;
    EXPECT_EQ(ParseManifestCrc("3735928559"), 3735928559ul);
    EXPECT_EQ(ParseManifestCrc("-559038737"), 3735928559ul);  // the same 32 bits, signed
    EXPECT_EQ(ParseManifestCrc(" +12abc"), 12ul);
    EXPECT_EQ(ParseManifestCrc(""), std::nullopt);
    EXPECT_EQ(ParseManifestCrc("-"), std::nullopt);
}

}  // namespace
}  // namespace ovui
