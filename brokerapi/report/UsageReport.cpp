/*
 * Builds two fixed-width text blocks, one about the PC and the login and one counting requests per
 * TR code, and sends them through the request core. SendUsageReport gathers session, login,
 * settings and system values into a PcReportInput; the builders then write each field at a fixed
 * offset over a space-filled string, so short text stays blank-padded. The processor fields pass
 * through CCpuInfo::From first, and both the class code and the processor text read its result.
 * The only state kept here is gReportSent, which holds sending to once per process.
 */
#include "brokerapi/report/UsageReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "brokerapi/base/ApiSettings.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/login/LibraryVersion.h"
#include "brokerapi/requests/CRequestCore.h"
#include "brokerapi/requests/LoginSession.h"
#include "platform/clock/Clock.h"
#include "platform/text/Codepage.h"

namespace vexa {
namespace {

bool gReportSent = false;

// Copies at most `size` bytes: longer text is cut, shorter text leaves the filler already in the
// block. The caller keeps at + size inside the block.
void Put(std::string& block, std::size_t at, std::size_t size, std::string_view text)
{
    std::memcpy(block.data() + at, text.data(), std::min(size, text.size()));
}

// `format` must take exactly one long long. Its width is a minimum: 7 through "%05lld" gives
// "00007", while a longer number is not shortened here.
std::string Fmt(const char* format, long long v)
{
    char b[32];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

std::string Trim(std::string s)
{
    // NUL counts as blank too, since fixed-size system text can be padded with it.
    const auto notBlank = [](unsigned char c) { return c != ' ' && c != '\t' && c != '\0'; };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notBlank));
    // base() of the reverse hit is the position just past the last kept character. An all-blank
    // string is already empty here, so nothing is erased.
    s.erase(std::find_if(s.rbegin(), s.rend(), notBlank).base(), s.end());
    return s;
}

// Whether the vendor and family let the brand-string leaves be read.
bool ExtendedLeavesAllowed(const CCpuInfo& c)
{
    // The cases are the codes of VendorCodeOf and the family is the raw four-bit field. Code 1
    // needs family 15, so a family 6 processor of that vendor keeps the system's name.
    switch (c.vendorCode) {
    case 0:
        return !(c.family < 5 || (c.family == 5 && c.model < 6));
    case 1:
        return c.family >= 15;
    case 4:
        return !(c.family < 5 || (c.family == 5 && c.model < 4) || (c.family == 6 && c.model < 5));
    case 6:
        return !(c.family < 5 || (c.family == 5 && c.model < 8));
    case 8:
        return c.family >= 5;
    default:
        return true;
    }
}

}  // namespace

// The match is exact, including the trailing space of "UMC UMC UMC ". Anything else, the empty
// string included, gives 9.
int CCpuInfo::VendorCodeOf(std::string_view v)
{
    if (v == "GenuineIntel")
        return 1;
    if (v == "UMC UMC UMC ")
        return 3;
    if (v == "AuthenticAMD" || v == "AMD ISBETTER")
        return 0;
    if (v == "CyrixInstead")
        return 4;
    if (v == "NexGenDriven")
        return 5;
    if (v == "CentaurHauls")
        return 6;
    if (v == "RiseRiseRise")
        return 7;
    if (v == "GenuineTMx86" || v == "TransmetaCPU")
        return 8;
    if (v == "Geode By NSC")
        return 2;
    return 9;
}

CCpuInfo CCpuInfo::From(const ovp::CpuInfo& cpu)
{
    CCpuInfo c;
    c.name = Trim(cpu.modelName);
    // Without CPUID the vendor stays empty, its code 9 and the numbers 0, which ProcessorClass
    // turns into 99.
    if (!cpu.cpuid.available)
        return c;
    c.vendor = cpu.cpuid.vendor;
    c.vendorCode = VendorCodeOf(c.vendor);
    // The fields are kept raw; the extended parts are not added to the base ones, and
    // ProcessorClass relies on that. Signature 0x906EA gives stepping 10, model 14, family 6, type
    // 0, extended model 9 and extended family 0.
    const std::uint32_t s = cpu.cpuid.signature;
    c.stepping = int(s & 0xF);
    c.model = int((s >> 4) & 0xF);
    c.family = int((s >> 8) & 0xF);
    c.type = int((s >> 12) & 0xF);
    c.extendedModel = int((s >> 16) & 0xF);
    c.extendedFamily = int((s >> 20) & 0xFF);
    // Extended leaves are numbered from 0x80000000, so a highest leaf of 0x80000008 becomes 8. The
    // brand string fills leaves 2 to 4 with 16 bytes each, hence the tests for 4 and 48.
    const std::uint32_t top = cpu.cpuid.maxExtendedLeaf & 0x7FFFFFFF;
    if (ExtendedLeavesAllowed(c) && top >= 4 && cpu.cpuid.brandString.size() >= 48) {
        std::string brand = cpu.cpuid.brandString.substr(0, 48);
        if (c.vendorCode == 1) {
            // The explicit length 2 keeps the NUL in the search set; without it the literal would
            // end at the space.
            const auto first = brand.find_first_not_of(std::string(" \0", 2));
            if (first != std::string::npos)
                brand.erase(0, first);
        }
        if (const auto nul = brand.find('\0'); nul != std::string::npos && nul > 0)
            brand.resize(nul);
        c.name = brand;
    }
    // Otherwise the system's own name for the processor stands in for the historical name table.
    return c;
}

// Width and height must both match a row: 1920 by 1080 gives 70, but the same screen turned to
// 1080 by 1920 gives 1, as does any unlisted size.
int UsageReport::ResolutionCode(int w, int h)
{
    static const struct {
        int w, h, code;
    } table[] = {{800, 600, 11},   {960, 600, 61},   {1024, 768, 12},  {1152, 864, 13},  {1280, 720, 62},
                 {1280, 768, 63},  {1280, 800, 64},  {1280, 960, 14},  {1280, 1024, 15}, {1360, 768, 65},
                 {1366, 768, 71},  {1440, 900, 66},  {1600, 900, 72},  {1600, 1200, 16}, {1680, 1050, 67},
                 {1920, 1080, 70}, {1920, 1200, 68}, {1920, 1440, 17}, {2048, 1536, 18}, {2560, 1600, 69}};
    for (const auto& r : table)
        if (r.w == w && r.h == h)
            return r.code;
    return 1;
}

// Vendors other than codes 0 and 1 give 99, and a code 1 processor without a row gives 69.
// Signature 0x206A7 has family 6, extended model 2 and model 10, so it gives 7; 0x906EA has
// extended model 9 and ends at 69.
int UsageReport::ProcessorClass(const CCpuInfo& c)
{
    if (c.vendorCode == 0)
        return 71;
    if (c.vendorCode != 1)
        return 99;
    switch (c.family) {
    case 3:
    case 4:
    case 5:
        return 0;
    case 7:
        return 52;
    case 15:
        return c.extendedFamily == 0 ? 3 : c.extendedFamily == 1 ? 52 : 69;
    case 6:
        break;
    default:
        return 69;
    }
    const int m = c.model;
    switch (c.extendedModel) {
    case 0:
        if (m == 1)
            return 53;
        if (m == 3 || m == 5 || m == 6)
            return 1;
        if (m == 7 || m == 8 || m == 10 || m == 11)
            return 2;
        if (m == 9 || m == 12)
            return 32;
        if (m == 13 || m == 14 || m == 15)
            return 6;
        return 69;
    case 1:
        switch (m) {
        case 6:
            return 41;
        case 7:
            return 6;
        case 10:
            return 9;
        case 12:
            return 31;
        case 13:
            return 51;
        case 15:
            return 8;
        default:
            return 69;
        }
    case 2:
        return m == 5 ? 8 : m == 10 ? 7 : 69;
    default:
        return 69;
    }
}

// The numbers are hexadecimal. The first M is the vendor code and the second the model. Text
// beyond 159 characters is cut.
std::string UsageReport::ProcessorClassText(const CCpuInfo& c)
{
    char b[160];
    std::snprintf(b, sizeof b, " [%s %s M:%x T:%x F:%x M:%x R:%x EF:%x EM:%x]", c.vendor.c_str(), c.name.c_str(),
                  unsigned(c.vendorCode), unsigned(c.type), unsigned(c.family), unsigned(c.model), unsigned(c.stepping),
                  unsigned(c.extendedFamily), unsigned(c.extendedModel));
    return b;
}

std::pair<int, std::string> UsageReport::OsVersion(const ovp::OsInfo& os)
{
    std::string text = os.prettyName;
    if (!os.kernelRelease.empty())
        text += " (" + os.kernelName + " " + os.kernelRelease + ")";
    if (os.machine == "x86_64" || os.machine == "aarch64")
        text += ", 64-bit";
    return {999, text};
}

std::string UsageReport::ReportTime(std::string_view loginTimeText, std::int64_t elapsedSeconds)
{
    std::tm t{};
    // The fixed widths in the format split a run of 14 digits that has no separators. Unless all
    // six numbers are read, the partly filled `t` is replaced as a whole below.
    if (loginTimeText.size() >= 14 &&
        std::sscanf(std::string(loginTimeText.substr(0, 14)).c_str(), "%4d%2d%2d%2d%2d%2d", &t.tm_year, &t.tm_mon,
                    &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec) == 6) {
        // std::tm counts years from 1900 and months from 0; strftime adds both back.
        t.tm_year -= 1900;
        t.tm_mon -= 1;
        // The seconds may pass 59 here. A login at 23:59:50 plus 15 seconds gives tm_sec 65, which
        // timegm carries into 00:00:05 of the next day by rewriting `t`; its return value is not
        // needed.
        t.tm_sec += int(elapsedSeconds);
        ::timegm(&t);  // normalises the added seconds; the broker's time has no clock change
    } else {
        t = ovp::KoreaTime();  // no login time known: now, in the broker's time (Korea's)
    }
    char b[32];
    std::strftime(b, sizeof b, "%Y%m%d%H%M%S", &t);
    return b;
}

// Each field starts where the one before it ends, so changing a width moves every later offset.
// The last field ends at 702, and the remaining 50 of the 752 bytes stay blank.
std::string UsageReport::PcInfoBlock(const PcReportInput& in)
{
    std::string b(kPcBlockSize, ' ');
    Put(b, 0, 8, in.userId);
    Put(b, 8, 14, in.reportTime);
    Put(b, 22, 15, in.localAddress);
    Put(b, 37, 15, in.publicAddress);
    b[52] = in.mediaLetter;
    b[53] = in.serverType == 0 ? '1' : '2';
    b[54] = in.quoteOnly ? '1' : '0';
    Put(b, 55, 6, Fmt("%06lld", in.minutesSinceLogin));
    b[61] = '0';
    const auto [osCode, osText] = OsVersion(in.os);
    Put(b, 62, 3, Fmt("%03lld", osCode));
    const CCpuInfo cpu = CCpuInfo::From(in.cpu);
    Put(b, 65, 2, Fmt("%02lld", ProcessorClass(cpu)));
    // The shift turns bytes into units of 1024 * 1024 bytes, so 16 GiB is written as "16384".
    Put(b, 67, 5, Fmt("%05lld", (long long)(in.memoryBytes >> 20)));
    // The digit counts up to 9 monitors, but only the first four are described. Their ten-byte
    // entries fill 73 to 112; unused entries stay blank.
    b[72] = char('0' + std::min<std::size_t>(in.monitors.size(), 9));
    for (std::size_t i = 0; i < 4 && i < in.monitors.size(); ++i) {
        const auto& m = in.monitors[i];
        // A 1920 by 1080 monitor becomes "7019201080": code, width, height.
        Put(b, 73 + 10 * i, 10,
            Fmt("%02lld", ResolutionCode(m.width(), m.height())) + Fmt("%04lld", m.width()) +
                Fmt("%04lld", m.height()));
    }
    Put(b, 113, 2, Fmt("%02lld", std::max(in.disconnectCount, 0)));
    // The stored value runs one ahead of the reported one: 0 and 1 both report "00", 2 reports
    // "01".
    const int abnormal = in.abnormalTermination - 1;
    Put(b, 115, 2, Fmt("%02lld", abnormal < 1 ? 0 : abnormal));
    Put(b, 117, 20, std::string(20, '0'));
    b[137] = '1';
    b[138] = '0';
    Put(b, 139, 16, std::string(16, '0'));
    b[155] = '0';
    Put(b, 156, 24, std::string(24, '0'));
    // The field has room for four characters, so "1, 0, 0, 1" is reduced to "1001".
    std::string version;
    for (char c : in.libraryVersion)
        if (c != ',' && c != ' ')
            version.push_back(c);
    Put(b, 180, 4, version);
    Put(b, 184, 4, in.callerKind);
    b[188] = '1';
    b[189] = '0';
    // Converted before Put, so the limit of 256 counts CP949 bytes.
    Put(b, 190, 256, ovp::Utf8ToCp949(osText));
    Put(b, 446, 256, Trim(in.cpu.modelName) + ProcessorClassText(cpu));
    return b;
}

// The block is the five-digit entry count followed by the entries, so three codes take 5 + 3 * 190
// = 575 bytes. The order of `counts` decides which ones stay when there are more than 200.
std::string UsageReport::TrUsageBlock(std::string_view userId, std::string_view reportTime, char mediaLetter,
                                      const std::vector<std::pair<std::string, int>>& counts)
{
    const std::size_t n = std::min(counts.size(), kMaxTrEntries);
    std::string b = Fmt("%05lld", (long long)n);
    for (std::size_t i = 0; i < n; ++i) {
        std::string code = counts[i].first;
        // Trailing blanks go first, because the length of the bare code decides how it is split
        // below.
        while (!code.empty() && code.back() == ' ')
            code.pop_back();
        const int total = counts[i].second;
        std::string e(kTrEntrySize, ' ');
        Put(e, 0, 8, userId);
        Put(e, 8, 14, reportTime);
        e[22] = mediaLetter;
        Put(e, 23, 8, code.substr(0, std::min<std::size_t>(8, code.size())));
        // A code longer than eight characters continues here: "CSPAT00601" is written as
        // "CSPAT006" and "01". A shorter one, such as "t0148", is repeated in full.
        Put(e, 31, 8, code.size() <= 8 ? code : code.substr(8));
        Put(e, 39, 3, "000");
        Put(e, 42, 5, Fmt("%05lld", total));
        Put(e, 47, 5, "00000");
        Put(e, 52, 4, "0000");
        Put(e, 56, 4, Fmt("%04lld", total));
        Put(e, 60, 6, "000000");
        Put(e, 66, 27, std::string(27, '0'));
        Put(e, 93, 50, code);
        b += e;
    }
    return b;
}

bool SendUsageReport(const SessionInfo& session, const LoginSession& login, const ApiSettings& settings,
                     CRequestCore& requests, ovp::Hwnd manager)
{
    const SessionInfo& s = session;
    const LoginSession& l = login;
    if (gReportSent || (s.serverType != 0 && s.serverType != 1) || !l.loginSucceeded)
        return false;
    // Set before anything is sent, so a request that fails is not tried again at a later close.
    gReportSent = true;

    // Milliseconds become whole seconds, never negative: 125999 ms gives 125 seconds and, further
    // down, 2 minutes.
    const std::int64_t seconds = std::max<std::int64_t>(0, ovp::TickMs() - l.loginTick) / 1000;
    PcReportInput in;
    in.userId = l.userId;
    in.reportTime = UsageReport::ReportTime(l.loginTimeText, seconds);
    in.mediaLetter = s.mediaLetter;
    in.localAddress = s.localAddressPadded;
    in.publicAddress = l.publicAddress;
    in.serverType = s.serverType;
    in.quoteOnly = l.quoteOnly;
    in.minutesSinceLogin = seconds / 60;
    in.disconnectCount = settings.disconnectCount();
    in.abnormalTermination = settings.abnormalTermination();
    // Must stay after the two reads above, so the report carries the values from before the reset.
    settings.resetMonitoring();
    in.libraryVersion = LibraryVersion();
    in.callerKind = s.callerKind;
    const ovp::SystemInfo& sys = ovp::CurrentSystemInfo();
    in.cpu = sys.cpu();
    in.memoryBytes = sys.totalMemoryBytes();
    in.monitors = sys.monitors();
    in.os = sys.os();

    // Replies go to the manager itself, which frees them; nobody waits for them.
    const std::string pc = UsageReport::PcInfoBlock(in);
    // The zeros for encrypt and sign are only a starting point: RequestData takes both from the TR
    // table when it knows the code, and SendTRRequest can still raise them.
    requests.RequestData(manager, "t0148", pc.data(), int(pc.size()), 'C', 0, 0, 0, 0, 30);
    const auto counts = requests.limiter().Totals();
    if (!counts.empty()) {
        const std::string tr = UsageReport::TrUsageBlock(in.userId, in.reportTime, in.mediaLetter, counts);
        requests.RequestData(manager, "t0149", tr.data(), int(tr.size()), 'C', 0, 0, 0, 0, 30);
    }
    return true;
}

void ResetUsageReportForTesting()
{
    gReportSent = false;
}

}  // namespace vexa
