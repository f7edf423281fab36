// The usage and PC report's blocks and tables, built from plain values.
#include <gtest/gtest.h>

#include "brokerapi/report/UsageReport.h"
#include "platform/testing/MachineZone.h"

using namespace vexa;

namespace {

// Packs the numbers into a CPUID signature: model in bits 4 to 7, family from bit 8, extended
// model from bit 16, extended family from bit 20, stepping left 0. Family 6, model 10, extended
// model 1 gives 0x106A0. Nothing is masked, so a model above 15 would spill into the family bits.
ovp::CpuInfo Cpu(const char* vendor, int family, int model, int extendedModel = 0, int extendedFamily = 0)
{
    ovp::CpuInfo c;
    c.modelName = "cpu";
    c.cpuid.available = true;
    c.cpuid.vendor = vendor;
    c.cpuid.signature = std::uint32_t(model << 4 | family << 8 | extendedModel << 16 | extendedFamily << 20);
    return c;
}

}  // namespace

TEST(UsageReport, ResolutionCodes)
{
    // Width and height are not interchangeable: 1920x1080 is 70, but the same screen turned
    // upright, 1080x1920, is 1, as is the unlisted 3840x2160.
    const struct {
        int w, h, code;
    } cases[] = {{800, 600, 11},   {1024, 768, 12},  {1280, 1024, 15}, {1366, 768, 71}, {1600, 900, 72},
                 {1920, 1080, 70}, {2560, 1600, 69}, {1920, 1200, 68}, {3840, 2160, 1}, {1080, 1920, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(UsageReport::ResolutionCode(c.w, c.h), c.code);
    }
}

TEST(UsageReport, ProcessorClassesAndVendorCodes)
{
    // Several rows differ in an extended field alone, so that field has to take part in the
    // choice: Intel family 6 model 6 is 1, but 41 with extended model 1; family 15 model 2 goes 3,
    // 52, 69 as the extended family goes 0, 1, 2.
    const struct {
        ovp::CpuInfo cpu;
        int code;
    } cases[] = {
        {Cpu("AuthenticAMD", 15, 1, 0, 8), 71}, {Cpu("GenuineIntel", 5, 4), 0},
        {Cpu("GenuineIntel", 6, 1), 53},        {Cpu("GenuineIntel", 6, 6), 1},
        {Cpu("GenuineIntel", 6, 11), 2},        {Cpu("GenuineIntel", 6, 12), 32},
        {Cpu("GenuineIntel", 6, 15), 6},        {Cpu("GenuineIntel", 6, 6, 1), 41},
        {Cpu("GenuineIntel", 6, 10, 1), 9},     {Cpu("GenuineIntel", 6, 13, 1), 51},
        {Cpu("GenuineIntel", 6, 5, 2), 8},      {Cpu("GenuineIntel", 6, 10, 2), 7},
        {Cpu("GenuineIntel", 6, 7, 3), 69},     {Cpu("GenuineIntel", 7, 0), 52},
        {Cpu("GenuineIntel", 15, 2), 3},        {Cpu("GenuineIntel", 15, 2, 0, 1), 52},
        {Cpu("GenuineIntel", 15, 2, 0, 2), 69}, {Cpu("CentaurHauls", 6, 9), 99},
    };
    for (const auto& c : cases) {
        // The signature is traced in decimal: 0x106A0 shows as 67232.
        SCOPED_TRACE(c.cpu.cpuid.vendor + " " + std::to_string(c.cpu.cpuid.signature));
        EXPECT_EQ(UsageReport::ProcessorClass(CCpuInfo::From(c.cpu)), c.code);
    }
    EXPECT_EQ(CCpuInfo::VendorCodeOf("AMD ISBETTER"), 0);
    EXPECT_EQ(CCpuInfo::VendorCodeOf("TransmetaCPU"), 8);
    EXPECT_EQ(CCpuInfo::VendorCodeOf("Geode By NSC"), 2);
    EXPECT_EQ(CCpuInfo::VendorCodeOf("HygonGenuine"), 9);
    // No CPUID: nothing is filled, the class is that of an unknown vendor.
    ovp::CpuInfo none;
    none.modelName = "ARM";
    EXPECT_EQ(UsageReport::ProcessorClass(CCpuInfo::From(none)), 99);

    // The brand string is read where the vendor and family allow it; Intel below family 15 is not.
    ovp::CpuInfo amd = Cpu("AuthenticAMD", 15, 1, 0, 8);
    amd.cpuid.maxExtendedLeaf = 0x80000008;
    // The brand string fills 48 bytes, three CPUID leaves of 16: 11 characters of text and 37
    // NULs, which must not end up in the name.
    amd.cpuid.brandString = std::string("AMD Ryzen 7") + std::string(37, '\0');
    EXPECT_EQ(CCpuInfo::From(amd).name, "AMD Ryzen 7");
    ovp::CpuInfo intel = Cpu("GenuineIntel", 6, 10, 1);
    intel.cpuid.maxExtendedLeaf = 0x80000008;
    // All 48 bytes are set, so the expected "cpu" can only come from modelName.
    intel.cpuid.brandString = std::string(48, 'B');
    EXPECT_EQ(CCpuInfo::From(intel).name, "cpu");
    EXPECT_EQ(UsageReport::ProcessorClassText(CCpuInfo::From(intel)),
              " [GenuineIntel cpu M:1 T:0 F:6 M:a R:0 EF:0 EM:1]");
}

TEST(UsageReport, PcBlockCountersServerTypeAndMonitors)
{
    PcReportInput in;
    in.userId = "user1";
    in.reportTime = "20261214100000";
    in.monitors = {{0, 0, 1024, 768}};
    // The counters are two digits each. The first pair is the disconnects, with -2 written as 00;
    // the second is one less than the abnormal count and not below 0, so 14 gives 13 and both 1
    // and 0 give 00.
    const struct {
        int serverType;
        bool quoteOnly;
        int disconnects, abnormal;
        const char* flags;     // offsets 53 and 54
        const char* counters;  // offsets 113 to 116
    } cases[] = {
        {0, false, 0, 1, "10", "0000"},
        {1, true, 3, 3, "21", "0302"},
        {0, false, -2, 0, "10", "0000"},
        {1, false, 12, 14, "20", "1213"},
    };
    for (const auto& c : cases) {
        in.serverType = c.serverType;
        in.quoteOnly = c.quoteOnly;
        in.disconnectCount = c.disconnects;
        in.abnormalTermination = c.abnormal;
        const std::string b = UsageReport::PcInfoBlock(in);
        // An assert, because substr throws when its offset lies beyond the end of a shorter block.
        ASSERT_EQ(b.size(), 752u);
        EXPECT_EQ(b.substr(53, 2), c.flags);
        EXPECT_EQ(b.substr(113, 4), c.counters);
    }
    // The input still holds the last case's values here; the fields checked below were set before
    // the loop.
    const std::string b = UsageReport::PcInfoBlock(in);
    EXPECT_EQ(b.substr(0, 8), "user1   ");
    // The 12 after the leading 1 is the resolution code of 1024x768, followed by width and height
    // in four digits each.
    EXPECT_EQ(b.substr(72, 21), "1121024"
                                "0768" +
                                    std::string(10, ' '));
}

TEST(UsageReport, TrBlockSplitsCodesAndCapsTheEntries)
{
    // The code is passed with a trailing blank, to show that it is trimmed before being padded to
    // 8 and to 50 characters. Offsets are written as 5 + n, n counting from the start of the
    // 190-byte entry behind the five-digit prefix.
    const std::string b = UsageReport::TrUsageBlock("user1", "20261214100000", 's', {{"t1101 ", 7}});
    ASSERT_EQ(b.size(), 5u + 190u);
    EXPECT_EQ(b.substr(0, 5), "00001");
    EXPECT_EQ(b.substr(5 + 23, 16), "t1101   t1101   ");
    EXPECT_EQ(b.substr(5 + 42, 5), "00007");
    EXPECT_EQ(b.substr(5 + 56, 4), "0007");
    EXPECT_EQ(b.substr(5 + 93, 50), "t1101" + std::string(45, ' '));
    // 250 entries go in and 200 come out, 38005 bytes in all.
    std::vector<std::pair<std::string, int>> many(250, {"t0000", 1});
    EXPECT_EQ(UsageReport::TrUsageBlock("u", "t", 's', many).size(), 5u + 200u * 190u);
}

// In the broker's time, on a machine of any zone (New York's clocks change at 02:00 that night).
TEST(UsageReport, ReportTimeAddsTheSecondsSinceTheLogin)
{
    for (const char* zone : ovp::test::kMachineZones) {
        SCOPED_TRACE(zone);
        ovp::test::MachineZone machine(zone);
        EXPECT_EQ(UsageReport::ReportTime("20261214093000", 125), "20261214093205");
        EXPECT_EQ(UsageReport::ReportTime("20261231235959", 2), "20270101000001");
        // 02:00:01 does not exist on New York's clocks that night, so arithmetic in the machine's
        // local time would give 03:00:01 there.
        EXPECT_EQ(UsageReport::ReportTime("20260308015959", 2), "20260308020001");
    }
}
