// The launcher copy is put in place only when it passes the updater's CRC check against the
// manifest value the launcher left beside it; it is written under a temporary name and renamed,
// and a copy that fails the check leaves the launcher as it was.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "ui/app/LauncherCopy.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;

void Write(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}
std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
unsigned long Crc(const std::string& s)
{
    return crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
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

TEST_F(LauncherCopy, OnlyACopyThatPassesTheCheckReplacesTheLauncher)
{
    const std::string fresh = "new launcher \x01\x02\xff";
    const unsigned long crc = Crc(fresh);
    struct Case {
        const char* what;
        bool writeCopy;
        std::string crcText;  // "-" for no CRC file
        LauncherCopyResult result;
        bool replaced;
    };
    const Case cases[] = {
        {"no copy", false, std::to_string(crc), LauncherCopyResult::NothingToDo, false},
        {"no manifest value", true, "-", LauncherCopyResult::Refused, false},
        {"empty manifest value", true, "", LauncherCopyResult::Refused, false},
        {"another file's value", true, std::to_string(crc ^ 1), LauncherCopyResult::Refused, false},
        {"the unsigned value", true, std::to_string(crc), LauncherCopyResult::Replaced, true},
        {"the signed value of the same bits", true, std::to_string(static_cast<std::int32_t>(crc)),
         LauncherCopyResult::Replaced, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(folder / "OV2Run", "old launcher");
        fs::remove(folder / "OV2RunN");
        fs::remove(folder / "OV2RunN.crc");
        if (c.writeCopy)
            Write(folder / "OV2RunN", fresh);
        if (c.crcText != "-")
            Write(folder / "OV2RunN.crc", c.crcText);
        EXPECT_EQ(InstallLauncherCopy(folder), c.result);
        EXPECT_EQ(Read(folder / "OV2Run"), c.replaced ? fresh : "old launcher");
        if (c.replaced)
            EXPECT_EQ(fs::status(folder / "OV2Run").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
        // Nothing is left under a temporary name.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
            ++files;
        EXPECT_EQ(files, 1u + (c.writeCopy ? 1u : 0u) + (c.crcText != "-" ? 1u : 0u));
    }
}

TEST(ManifestCrc, ReadAsTheUpdaterReadsIt)
{
    EXPECT_EQ(ParseManifestCrc("3735928559"), 3735928559ul);
    EXPECT_EQ(ParseManifestCrc("-559038737"), 3735928559ul);  // the same 32 bits, signed
    EXPECT_EQ(ParseManifestCrc(" +12abc"), 12ul);
    EXPECT_EQ(ParseManifestCrc(""), std::nullopt);
    EXPECT_EQ(ParseManifestCrc("-"), std::nullopt);
}

}  // namespace
}  // namespace ovui
