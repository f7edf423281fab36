// OV2's command line and its settings file config.dat, read and written by the engine's own code:
// image sizes, another member's file, the HOLD migration, a failed reload that keeps the settings
// and never overwrites the file, and the one size limit of both programs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "common/config/ConfigFile.h"
#include "ui/core/app/COV2Args.h"
#include "ui/core/app/COV2Config.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;

TEST(CommandLine, Table)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string host;
        int port;
        int seq;
    };
    const Case cases[] = {
        {{"relay.example", "8484", "1234"}, true, "relay.example", 8484, 1234},
        {{"127.0.0.1", "9000", "77", "extra", "more"}, true, "127.0.0.1", 9000, 77},
        {{"host", "port", "seq"}, true, "host", 0, 0},  // not a number reads as 0
        {{"host", "8484"}, false, "", 0, 0},            // only host and port: no window
        {{}, false, "", 0, 0},
        {{"", "8484", "1234"}, false, "", 0, 0},
        {{"bad host", "8484", "1234"}, false, "", 0, 0},
        {{std::string(254, 'a'), "8484", "1234"}, false, "", 0, 0},
    };
    for (const auto& c : cases) {
        const auto got = ParseCommandLine(c.args);
        ASSERT_EQ(got.has_value(), c.ok) << (c.args.empty() ? "" : c.args[0]);
        if (!got)
            continue;
        EXPECT_EQ(got->relayHost, c.host);
        EXPECT_EQ(got->relayPort, c.port);
        EXPECT_EQ(got->memberSeq, c.seq);
    }
}

class ConfigDat : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("ui-config-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string FileBytes() const
    {
        std::ifstream in(folder / "config.dat", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void WriteBytes(const std::string& bytes) const
    {
        std::ofstream(folder / "config.dat", std::ios::binary | std::ios::trunc) << bytes;
    }
    fs::path folder;
};

TEST_F(ConfigDat, ImageSizesAndRoundTrip)
{
    // "<PKT></PKT>" is 11 bytes; pad the text to the lengths the format cares about.
    for (const auto& [textLen, fileLen] :
         std::vector<std::pair<std::size_t, std::size_t>>{{15, 16}, {16, 32}, {17, 32}, {31, 32}}) {
        COV2Config cfg(folder, 1234);
        std::u16string text = u"<PKT></PKT>";
        text.insert(5, std::u16string(textLen - text.size(), u'x'));
        cfg.Settings().SetText(text);
        ASSERT_EQ(cfg.SaveConfig(), COV2Config::SaveResult::Saved);
        EXPECT_EQ(FileBytes().size(), fileLen) << textLen;
        COV2Config again(folder, 1234);
        EXPECT_EQ(again.LoadConfig(), COV2Config::LoadResult::Loaded);
        EXPECT_EQ(again.Settings().GetText(), text);
    }
    struct stat st {};
    ASSERT_EQ(::stat((folder / "config.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ConfigDat, KoreanPercentAndTheEnginesReader)
{
    COV2Config cfg(folder, 1234);
    cfg.Settings().SetText(u"<PKT><GBN>0</GBN><NAME>똠방각하</NAME><RATE>5%</RATE></PKT>");
    ASSERT_EQ(cfg.SaveConfig(), COV2Config::SaveResult::Saved);
    // The engine reads what the user interface wrote, in CP949.
    ov::ConfigFile engine(folder / "config.dat", ov::ConfigFile::BuildKey("OrbanV", 1234));
    ov::EnginePacket seen;
    ASSERT_EQ(engine.Load(seen, nullptr), ov::ConfigFile::LoadResult::Loaded);
    EXPECT_EQ(seen.GetTag("NAME"), "\x8C\x63\xB9\xE6\xB0\xA2\xC7\xCF");  // 똠방각하 in CP949 (똠 is 8C 63)
    EXPECT_EQ(seen.GetTag("RATE"), "5\xA3\xA5");                         // '%' as the full-width sign
    COV2Config back(folder, 1234);
    back.LoadConfig();
    EXPECT_EQ(back.Settings().GetTag("RATE"), u"5％");
}

TEST_F(ConfigDat, TheKeyPrefixSettingIsShared)
{
    std::ofstream(folder / "ovtrader.ini") << "[config]\nKeyPrefix=Other1\n";
    COV2Config cfg(folder, 5);
    cfg.Settings().SetText(u"<PKT><A>1</A></PKT>");
    ASSERT_EQ(cfg.SaveConfig(), COV2Config::SaveResult::Saved);
    ov::EnginePacket seen;
    ov::ConfigFile withDefault(folder / "config.dat", ov::ConfigFile::BuildKey("OrbanV", 5));
    EXPECT_EQ(withDefault.Load(seen, nullptr), ov::ConfigFile::LoadResult::Ignored);
    ov::ConfigFile withSetting(folder / "config.dat", ov::ConfigFile::BuildKey("Other1", 5));
    EXPECT_EQ(withSetting.Load(seen, nullptr), ov::ConfigFile::LoadResult::Loaded);
}

TEST_F(ConfigDat, FailedReadsKeepTheSettingsAndTheFile)
{
    COV2Config writer(folder, 1234);
    writer.Settings().SetText(u"<PKT><KEEP>1</KEEP></PKT>");
    ASSERT_EQ(writer.SaveConfig(), COV2Config::SaveResult::Saved);
    const std::string good = FileBytes();

    // Another member's file, an empty one and one of 17 bytes: the settings in memory stay.
    COV2Config other(folder, 4321);
    other.Settings().SetText(u"<PKT><MINE>1</MINE></PKT>");
    EXPECT_EQ(other.LoadConfig(), COV2Config::LoadResult::Ignored);
    EXPECT_EQ(other.Settings().GetTag("MINE"), u"1");
    EXPECT_EQ(FileBytes(), good);  // and nothing was written

    for (const std::string& bytes : {std::string(), std::string(17, 'x')}) {
        WriteBytes(bytes);
        COV2Config cfg(folder, 1234);
        cfg.Settings().SetText(u"<PKT><MEM>1</MEM></PKT>");
        EXPECT_EQ(cfg.LoadConfig(), COV2Config::LoadResult::Ignored);
        EXPECT_EQ(cfg.Settings().GetTag("MEM"), u"1");
        EXPECT_EQ(FileBytes(), bytes);
    }

    fs::remove(folder / "config.dat");
    COV2Config missing(folder, 1234);
    EXPECT_EQ(missing.LoadConfig(), COV2Config::LoadResult::Missing);
    EXPECT_EQ(missing.Settings().GetText(), u"<PKT></PKT>");
}

TEST_F(ConfigDat, OversizeTextKeepsTheOldFile)
{
    COV2Config cfg(folder, 1234);
    cfg.Settings().SetText(u"<PKT><A>1</A></PKT>");
    ASSERT_EQ(cfg.SaveConfig(), COV2Config::SaveResult::Saved);
    const std::string good = FileBytes();
    // The engine's limit: 129,535 bytes of CP949 text. One more is refused.
    const std::size_t frame = std::u16string_view(u"<PKT><B></B></PKT>").size();
    cfg.Settings().SetText(u"<PKT><B>" + std::u16string(ov::ConfigFile::kMaxText - frame, u'b') + u"</B></PKT>");
    EXPECT_EQ(cfg.SaveConfig(), COV2Config::SaveResult::Saved);
    cfg.Settings().SetText(u"<PKT><B>" + std::u16string(ov::ConfigFile::kMaxText - frame + 1, u'b') + u"</B></PKT>");
    EXPECT_EQ(cfg.SaveConfig(), COV2Config::SaveResult::TooLarge);
    EXPECT_EQ(FileBytes().size(), ov::ConfigFile::kMaxImage);
}

TEST_F(ConfigDat, HoldMigration)
{
    struct Case {
        std::u16string in;
        std::u16string holdtp;  // expected HOLDTP after the load ("" = absent)
        bool saved;             // whether the load wrote the file again
    };
    const Case cases[] = {
        {u"<PKT><HOLD>1</HOLD><HOLDTP>2</HOLDTP></PKT>", u"6", true},
        {u"<PKT><HOLD>0</HOLD><HOLDTP>2</HOLDTP></PKT>", u"2", true},
        {u"<PKT><HOLD>1</HOLD><HOLDTP>5</HOLDTP></PKT>", u"5", true},
        {u"<PKT><HOLD>1</HOLD></PKT>", u"4", true},  // empty HOLDTP reads 0
        // HOLDTP and HOLDV begin with the old flag's letters but are not it: nothing to move.
        {u"<PKT><HOLDTP>3</HOLDTP></PKT>", u"3", false},
        {u"<PKT><HOLDTP>6</HOLDTP><HOLDV>71500</HOLDV></PKT>", u"6", false},
        {u"<PKT><MEMO>HOLD</MEMO></PKT>", u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
        COV2Config writer(folder, 1234);
        writer.Settings().SetText(c.in);
        ASSERT_EQ(writer.SaveConfig(), COV2Config::SaveResult::Saved);
        const std::string written = FileBytes();
        COV2Config cfg(folder, 1234);
        ASSERT_EQ(cfg.LoadConfig(), COV2Config::LoadResult::Loaded);
        EXPECT_EQ(cfg.Settings().GetTag("HOLDTP", u""), c.holdtp);
        EXPECT_EQ(cfg.Settings().GetTag("HOLD", u"absent"), u"absent");
        EXPECT_EQ(cfg.LastSave().has_value(), c.saved);
        if (!c.saved) {
            EXPECT_EQ(FileBytes(), written);
        }
        // The file holds no HOLD either way, and the next load writes nothing.
        COV2Config reread(folder, 1234);
        reread.LoadConfig();
        EXPECT_EQ(reread.Settings().GetText().find(u"<HOLD>"), std::u16string::npos);
        EXPECT_FALSE(reread.LastSave().has_value());
    }
}

}  // namespace
}  // namespace ovui
