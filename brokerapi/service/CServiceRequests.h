#pragma once
// The library's services beside plain TR requests: the condition search ("t1833"), the standing
// real-time condition search ("t1834", at most ten keys at a time), the four chart services that
// the broker's chart library answers when it was linked at login, and the link with the broker's
// trading terminal (128-byte records by copy-data with the data code 1010). Owned by the manager
// window; manager's thread only, no lock.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dynlib/DynamicLibrary.h"
#include "platform/window/Hwnd.h"
#include "platform/window/Messages.h"

namespace vexa {

class ApiSettings;
class CRequestCore;
class GateLink;
struct LoginSession;
struct SessionInfo;

// What the chart library hands the manager with its messages 1033 and 1034.
struct ChartResultRecord {
    ovp::Hwnd client;
    std::int32_t requestId;
    std::int32_t dataLength;
    const void* data;  // 1033/1: the data; 1033/2, 3: a message block; 1034: the value to pass on
};

inline constexpr ovp::UINT WM_HNX_CHARTRESULT = 1033;
inline constexpr ovp::UINT WM_HNX_CHARTREALTIME = 1034;
inline constexpr ovp::UINT kOffsetLinkData = 8;    // WM_HNX_LINKDATA: wParam 10, lParam the record
inline constexpr ovp::UINT kOffsetChartReal = 10;  // WM_HNX_CHARTREAL
inline constexpr ovp::WPARAM kHtsLinkCode = 1010;
inline constexpr std::size_t kHtsLinkSize = 128;

class CServiceRequests {
public:
    static constexpr int kConditionSlots = 10;

    // The manager's window and message base, the request core the services' requests go through,
    // and the values they read (the user ID, the server kind, the library folder, the terminal's
    // window title).
    CServiceRequests(const GateLink& manager, CRequestCore& requests, const SessionInfo& session,
                     const LoginSession& loginSession, const ApiSettings& settings);
    ~CServiceRequests();

    int RequestService(ovp::Hwnd window, const char* name, const char* data);
    int RemoveService(ovp::Hwnd window, const char* name, const char* data);

    int RequestLinkToHTS(const char* linkName, const char* data, const char* filler);
    int AdviseLinkFromHTS(ovp::Hwnd window);
    int UnAdviseLinkFromHTS(ovp::Hwnd window);
    // A copy-data record: only the trading terminal's own published window may send code 1010.
    void OnCopyData(ovp::Hwnd sender, const ovp::COPYDATASTRUCT& cds);

    // Chart library: linked at the end of a successful login (not on the demo server, not for a
    // quote-only partner), finalised and unloaded at shutdown.
    void LinkChartLibrary();
    void UnlinkChartLibrary();
    int IsChartLib() const { return chartLinked_ ? 1 : 0; }
    // "_ChartLib_" of HNX_SetMode: false when the chart library is not linked.
    bool ShowEqManager();
    void OnChartResult(ovp::WPARAM kind, const ChartResultRecord* record);
    void OnChartRealTime(ovp::WPARAM wParam, const ChartResultRecord* record);

    // Removes every stored real-time condition key (shutdown), as HNX_RemoveService would.
    void RemoveAllConditions();
    const std::array<std::string, kConditionSlots>& conditionKeys() const { return keys_; }
    const std::vector<ovp::Hwnd>& htsReceivers() const { return receivers_; }

    // The three characters the key takes from a tick count, after the user ID padded with '?'.
    static std::string ConditionKey(std::string_view userId, std::uint64_t tick);

private:
    // The condition file: the given path, or the one the user picks; nullopt when none.
    bool ReadConditionFile(const char* path, std::string& bytes, bool& cancelled);
    int ConditionSearch(ovp::Hwnd window, const char* path);
    int RealTimeConditionSearch(ovp::Hwnd window, const char* path);
    int RemoveCondition(ovp::Hwnd window, const char* key);
    int ChartService(ovp::Hwnd window, const std::string& name, const char* data);
    int ChartNotLinked(ovp::Hwnd window);
    void* ChartFunction(const char* name);

    const GateLink& manager_;
    CRequestCore& requests_;
    const SessionInfo& session_;
    const LoginSession& loginSession_;
    const ApiSettings& settings_;
    std::array<std::string, kConditionSlots> keys_;
    std::vector<ovp::Hwnd> receivers_;
    char outgoing_[kHtsLinkSize] = {};
    char incoming_[kHtsLinkSize] = {};
    ovp::DynamicLibrary chartLib_;
    bool chartLinked_ = false;
};

}  // namespace vexa
