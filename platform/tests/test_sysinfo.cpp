// System information from a prepared file tree and from this computer, and the fake that tests
// of the usage report and the adapter choice install.
#include "platform/sysinfo/LinuxSystemInfo.h"
#include "platform/testing/FakeSystemInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// SetUp writes a miniature proc, etc and sys under a temporary folder, and the tests hand that
// folder to LinuxSystemInfo as its root. The process id in the folder's name keeps test processes
// running side by side apart.
class SysInfoTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("sysinfo-test-" + std::to_string(::getpid()));
        // A run that broke off may have left a tree under the same process id, and its entries
        // would mix with the new ones.
        fs::remove_all(root_);
        // Blanks around the first model name and a different second one show that the first entry
        // is taken and trimmed.
        Put("proc/cpuinfo",
            "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t:   Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz  \n"
            "\nprocessor\t: 1\nmodel name\t: second\n");
        Put("proc/meminfo", "MemTotal:       16318480 kB\nMemFree:         1000 kB\n");
        // Three ways of writing a value are covered: double quotes with escaped quotes inside,
        // none, and single quotes.
        Put("etc/os-release",
            "# comment\nNAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian \\\"GNU\\\"/Linux 12 (bookworm)\"\n"
            "ID=debian\nVERSION_ID='12'\n");
        fs::create_directories(root_ / "sys/class/net/eth0");
        fs::create_directories(root_ / "sys/class/net/wlan0/wireless");
        // This adapter has only phy80211 and wlan0 only wireless, so either entry alone must be
        // enough.
        fs::create_directories(root_ / "sys/class/net/wlx00c0ca/phy80211");
        // Joined without a check, the name ".." would give sys/class/net/../wireless, which is
        // this folder, and would pass for a wireless adapter.
        fs::create_directories(root_ / "sys/class/wireless");
    }
    void TearDown() override { fs::remove_all(root_); }
    void Put(const std::string& rel, const std::string& text)
    {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel) << text;
    }
    fs::path root_;
};

TEST_F(SysInfoTree, ReadsProcessorMemoryAndSystemFromTheirFiles)
{
    ovp::LinuxSystemInfo info(root_);
    EXPECT_EQ(info.cpu().modelName, "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz");
    // The kB of meminfo are units of 1024 bytes: 16318480 kB is 16710123520 bytes.
    EXPECT_EQ(info.totalMemoryBytes(), 16318480ull * 1024);
    ovp::OsInfo os = info.os();
    EXPECT_EQ(os.prettyName, "Debian \"GNU\"/Linux 12 (bookworm)");
    EXPECT_EQ(os.id, "debian");
    EXPECT_EQ(os.versionId, "12");
    EXPECT_EQ(os.kernelName, "Linux");
    EXPECT_FALSE(os.kernelRelease.empty());

    // Files missing: names fall back, memory comes from the kernel.
    fs::remove(root_ / "etc/os-release");
    // The same object is asked again after the files are gone, so an answer remembered from the
    // first reading would fail here.
    fs::remove(root_ / "proc/meminfo");
    EXPECT_EQ(info.os().prettyName, "Linux");
    EXPECT_GT(info.totalMemoryBytes(), 0u);
}

TEST_F(SysInfoTree, TellsWirelessAdaptersByTheirSysfsEntries)
{
    ovp::LinuxSystemInfo info(root_);
    struct Case {
        const char* name;
        bool wireless;
    } cases[] = {
        {"eth0", false},
        {"wlan0", true},
        {"wlx00c0ca", true},
        {"absent0", false},
        {"..", false},  // a name never leads out of the interface folder
        {"../class/wireless/..", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(info.isWireless(c.name), c.wireless) << c.name;
}

TEST(SystemInfo, ThisComputersAdaptersAndProcessor)
{
    ovp::LinuxSystemInfo info;
    std::optional<std::vector<ovp::NetworkAdapter>> adapters = info.adapters();
    // An unreadable table is an empty optional, which is different from a table with no adapters;
    // the loop may only run on the former's opposite, a table that was read.
    ASSERT_TRUE(adapters);
    for (const ovp::NetworkAdapter& a : *adapters) {
        EXPECT_NE(a.name, "lo");
        EXPECT_FALSE(a.name.empty());
        EXPECT_LE(a.hardwareAddress.size(), 8u);
        if (!a.ipv4.empty()) {
            // An adapter may have no IPv4 address; where there is one, three dots mark the dotted
            // form.
            EXPECT_EQ(std::count(a.ipv4.begin(), a.ipv4.end(), '.'), 3) << a.ipv4;
        }
        EXPECT_EQ(a.wireless, info.isWireless(a.name));
    }
#if defined(__x86_64__) || defined(__i386__)
    ovp::CpuId id = info.cpu().cpuid;
    ASSERT_TRUE(id.available);
    // CPUID returns the vendor name in three registers of four bytes each.
    EXPECT_EQ(id.vendor.size(), 12u);
    EXPECT_NE(id.signature, 0u);
    // The brand string comes from leaves 0x80000002 to 0x80000004, 16 bytes each, so it is 48
    // bytes when the last of them exists and empty otherwise.
    EXPECT_EQ(id.brandString.size(), id.maxExtendedLeaf >= 0x80000004 ? 48u : 0u);
#endif
}

TEST(SystemInfo, MonitorsComeFromQtScreensOrOneDefault)
{
    ovp::LinuxSystemInfo info;
    // This check has to come before the QGuiApplication below is constructed.
    EXPECT_EQ(info.monitors(), (std::vector<ovp::MonitorRect>{{0, 0, 1920, 1080}}));  // no Qt application yet

    // Qt keeps referring to argc and argv, so both are locals that outlive app.
    int argc = 1;
    char name[] = "test_sysinfo";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    std::vector<ovp::MonitorRect> rects = info.monitors();
    ASSERT_EQ(rects.size(), static_cast<std::size_t>(std::max<qsizetype>(1, QGuiApplication::screens().size())));
    QRect primary = QGuiApplication::primaryScreen()->geometry();
    // Right and bottom are exclusive edges, left plus width and top plus height; QRect::right()
    // would be one less.
    EXPECT_EQ(rects[0], (ovp::MonitorRect{primary.left(), primary.top(), primary.left() + primary.width(),
                                          primary.top() + primary.height()}));
}

TEST(SystemInfo, InstalledFakeAnswersCallers)
{
    ovp::FakeSystemInfo fake;
    fake.monitorRects = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    fake.adapterTable =
        std::vector<ovp::NetworkAdapter>{{"wlan0", {0, 0x11, 0x22, 0x33, 0x44, 0x55}, "10.0.0.2", true}};
    ovp::SetSystemInfoForTesting(&fake);
    // The second rectangle runs from 1920 to 3200, hence 1280.
    EXPECT_EQ(ovp::CurrentSystemInfo().monitors()[1].width(), 1280);
    EXPECT_TRUE(ovp::CurrentSystemInfo().adapters()->at(0).wireless);
    fake.adapterTable.reset();  // the table cannot be read
    EXPECT_FALSE(ovp::CurrentSystemInfo().adapters());
    // The fake is a local of this test, so it is taken out before it is destroyed; later callers
    // would otherwise reach a dead object.
    ovp::SetSystemInfoForTesting(nullptr);
    EXPECT_NE(&ovp::CurrentSystemInfo(), static_cast<const ovp::SystemInfo*>(&fake));
}

}  // namespace
