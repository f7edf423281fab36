// The settings with every real program, under Xvfb, driven as a user drives them (xdotool): the
// caption's "환경설정" opens the dialog after the real OVE1 wrote config.dat; the user types a new
// split-buy count on the automatic-trading page and presses "적용". While config.dat cannot be
// replaced (a folder stands in its place) the apply tells the user, the engine is told nothing and
// the dialog keeps what was typed; once the file can be written, "적용" replaces config.dat (read
// back here with the real codec: the new count, no password) and the engine reads it exactly once.
// Opened again, the dialog asks the engine to write its settings first: the file still holds the
// new count, so the engine had read the replaced file, not the one before.
#include <gtest/gtest.h>

#include "common/config/ConfigFile.h"
#include "tests/e2e/DesktopChain.h"

namespace {

using namespace e2e;

class SettingsRoad : public DesktopChain {
protected:
    // Points of the dialog (560 x 450): the page list's rows from (31, 46), 20 high; the page at
    // (181, 38) with the split-buy count's edit at (192, 55) of the automatic-trading page, 35 x 18;
    // the buttons "취소" and "적용" 2 px below the page's bottom (416), 60 x 25, at x 413 and 478.
    static QStringList PageRow(int page) { return {"100", QString::number(46 + 20 * page + 10)}; }
    static QStringList CountEdit() { return {QString::number(181 + 192 + 17), QString::number(38 + 55 + 9)}; }
    static QStringList Cancel() { return {"443", "430"}; }
    static QStringList Apply() { return {"508", "430"}; }

    // The caption's "환경설정" button (58 x 21, 10 px left of the minimise button) opens the
    // dialog; the dialog, once OV2 read the file the engine wrote.
    QString OpenSettings(Ov2& ov2)
    {
        const std::size_t asked = ov2.Count("settings requested");
        EXPECT_TRUE(Click(window, View(1274 - 3 * 25 - 10 - 29, 12)));
        QString dialog;
        EXPECT_TRUE(
            WaitUntil([&] { return ov2.Count("settings requested") > asked && !(dialog = Popup()).isEmpty(); }, 20s))
            << "the settings dialog does not show\n"
            << ov2.Log();
        return dialog;
    }
    // config.dat as the programs read it; an empty packet when it cannot be read.
    ov::EnginePacket ConfigOnDisk() const
    {
        ov::ConfigFile file(folder / "config.dat",
                            ov::ConfigFile::BuildKey(ov::ConfigFile::KeyPrefixSetting(folder), kMember));
        ov::EnginePacket config;
        if (file.Load(config, nullptr) != ov::ConfigFile::LoadResult::Loaded)
            config.SetText("<PKT></PKT>");
        return config;
    }
    static constexpr const char* kEngineRead = "OVE1: settings read again from config.dat";
    static constexpr const char* kEngineWrote = "OVE1: settings written to config.dat for the user interface";
};

TEST_F(SettingsRoad, ApplyReplacesConfigDatThenTheEngineReadsItOnceAndAFailedSaveTellsItNothing)
{
    auto ov2 = StartOnDisplay();
    WaitStarted(*ov2);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_EQ(ov2->Count(kEngineWrote), 0u) << ov2->Log();

    QString dialog = OpenSettings(*ov2);
    ASSERT_FALSE(dialog.isEmpty());
    EXPECT_EQ(ov2->Count(kEngineWrote), 1u) << "the engine did not write its settings first\n" << ov2->Log();
    Shot(dialog, "settings-road-login-page.png");
    EXPECT_TRUE(Click(dialog, PageRow(1)));
    EXPECT_TRUE(Click(dialog, CountEdit()));
    // Each key release rewrites the count: emptied it shows "1", selected, which the "7" replaces.
    EXPECT_TRUE(Hands().Keys(dialog, {"End", "BackSpace", "7"}));
    Shot(dialog, "settings-road-trading-page.png");

    // config.dat cannot be replaced: a folder with a file in it stands at its name.
    const fs::path file = folder / "config.dat", kept = folder / "config.dat.kept";
    fs::rename(file, kept);
    fs::create_directories(file / "in-the-way");
    EXPECT_TRUE(Click(dialog, Apply()));
    EXPECT_TRUE(ov2->WaitSaid("OV2 asks: 환경파일을 저장할수 없습니다.", 20s)) << ov2->Log();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(ov2->Count(kEngineRead), 0u) << "the engine was told to read a file that was not written\n" << ov2->Log();
    EXPECT_EQ(Popup(), dialog) << "the dialog closed";

    // Writable again: the same dialog, as the user left it, applies the typed count.
    fs::remove_all(file);
    fs::rename(kept, file);
    EXPECT_TRUE(Click(dialog, Apply()));
    ASSERT_TRUE(ov2->WaitSaid(kEngineRead, 20s)) << ov2->Log();
    const ov::EnginePacket applied = ConfigOnDisk();
    EXPECT_EQ(applied.GetTag("CNT"), "7") << applied.GetText();
    EXPECT_EQ(applied.GetTag("OVE_ID"), "demo0001");
    EXPECT_EQ(applied.GetTag("WON"), "100,000");
    for (const char* secret : {"OVE_PWD", "OVE_CERT", "ACCTPWD"})
        EXPECT_EQ(applied.GetTag(secret, "(absent)"), "(absent)") << secret;
    EXPECT_TRUE(Click(dialog, Cancel()));
    EXPECT_TRUE(WaitUntil([&] { return Popup().isEmpty(); }, 10s)) << "the dialog stays";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(ov2->Count(kEngineRead), 1u) << ov2->Log();

    // Opened again: what the engine writes first still holds the count it read.
    dialog = OpenSettings(*ov2);
    EXPECT_EQ(ov2->Count(kEngineWrote), 2u) << ov2->Log();
    EXPECT_EQ(ConfigOnDisk().GetTag("CNT"), "7");
    EXPECT_TRUE(Click(dialog, Cancel()));
    EXPECT_TRUE(WaitUntil([&] { return Popup().isEmpty(); }, 10s)) << "the dialog stays";
    EXPECT_EQ(ov2->Count(kEngineRead), 1u) << ov2->Log();
    EXPECT_TRUE(ov2->Running());
}

}  // namespace
