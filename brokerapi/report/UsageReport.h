#pragma once
// The usage and PC report the library sends when its caller closes it: "t0148" describes the PC
// and the login, "t0149" counts the requests of each TR code. The blocks are built here from
// plain values (the system information comes through the platform's provider, which a test
// replaces), so each field can be checked without a server. Manager's thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sysinfo/SystemInfo.h"
#include "platform/window/Hwnd.h"

namespace vexa {

class ApiSettings;
class CRequestCore;
struct LoginSession;
struct SessionInfo;

// The processor as CPUID tells it.
struct CCpuInfo {
    int vendorCode = 9;
    std::string vendor;  // 12 characters of leaf 0
    std::string name;    // brand string, or the system's name for it
    int type = 0, family = 0, model = 0, stepping = 0, extendedFamily = 0, extendedModel = 0;

    static CCpuInfo From(const ovp::CpuInfo& cpu);
    static int VendorCodeOf(std::string_view vendor);
};

struct PcReportInput {
    std::string userId;
    std::string reportTime;  // "%Y%m%d%H%M%S"
    char mediaLetter = 's';
    std::string localAddress;  // "%03d.%03d.%03d.%03d"
    std::string publicAddress;
    int serverType = 0;
    bool quoteOnly = false;
    std::int64_t minutesSinceLogin = 0;
    int disconnectCount = 0;
    int abnormalTermination = 0;
    std::string libraryVersion;  // "1, 0, 0, 1"
    std::string callerKind;
    ovp::CpuInfo cpu;
    std::uint64_t memoryBytes = 0;
    std::vector<ovp::MonitorRect> monitors;
    ovp::OsInfo os;
};

class UsageReport {
public:
    static constexpr std::size_t kPcBlockSize = 752;
    static constexpr std::size_t kTrEntrySize = 190;
    static constexpr std::size_t kMaxTrEntries = 200;

    static std::string PcInfoBlock(const PcReportInput& in);
    // Entries in the given order, at most 200.
    static std::string TrUsageBlock(std::string_view userId, std::string_view reportTime, char mediaLetter,
                                    const std::vector<std::pair<std::string, int>>& counts);

    static int ResolutionCode(int width, int height);
    static int ProcessorClass(const CCpuInfo& cpu);
    // " [vendor name M:.. T:.. F:.. M:.. R:.. EF:.. EM:..]"
    static std::string ProcessorClassText(const CCpuInfo& cpu);
    // The system's code and name for the report. Linux has no row of the broker's table, so it
    // takes the generic code 999 and names itself.
    static std::pair<int, std::string> OsVersion(const ovp::OsInfo& os);
    // Report time: the login's calendar time plus the whole seconds since its tick.
    static std::string ReportTime(std::string_view loginTimeText, std::int64_t elapsedSeconds);
};

// Sends both reports from the state of the last login, at most once in the library's life: a
// second close, or a close after the first, sends nothing. Nothing is sent without a login of
// server type 0 or 1. The requests go through `requests` with the manager window `manager` as their
// reply window. True when this call sent.
bool SendUsageReport(const SessionInfo& session, const LoginSession& login, const ApiSettings& settings,
                     CRequestCore& requests, ovp::Hwnd manager);
// Lets a test send the reports again (a fresh library life).
void ResetUsageReportForTesting();

}  // namespace vexa
