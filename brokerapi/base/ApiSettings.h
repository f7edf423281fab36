#pragma once
// VexaAPI.ini in the library folder, read anew at each use as the library always did. Besides
// the broker's keys it holds what this implementation leaves to configuration: the broker's
// endpoints, the ports the connect probes, and whether frames may be copied to trace windows.
// Any thread; reads block on the disk.
#include <filesystem>
#include <string>
#include <vector>

namespace vexa {

struct EndpointSettings {
    std::string primaryHost;
    std::string legacySuffix, currentSuffix;
    std::string demoHost, demoAddress1, demoAddress2;
    std::string testHost, testAddress;
    std::string vipHost1, vipHost2, vipAddress2;
    std::vector<std::string> fallbackHosts;      // tried in order
    std::vector<std::string> fallbackAddresses;  // two, order by tick parity
};

class ApiSettings {
public:
    explicit ApiSettings(std::filesystem::path iniFile);
    const std::filesystem::path& file() const { return file_; }

    int useEtcServer() const;     // API/USE_ETC_SERVER, 0
    int checkMultiLogin() const;  // API/CHECK_MULTILOGIN, 1
    int showTray() const;         // API/SHOW_TRAY, 1
    int checkLoginList() const;   // API/CHECK_LOGINLIST, 0
    // API/PROBE_PORTS: comma-separated ports probed before each connect; empty or "0" = use the
    // caller's port as given. Default: the broker's eight well-known ports.
    std::vector<int> probePorts() const;
    // API/PACKET_TRACE: 1 lets registered trace windows receive frame copies. Default 0, since
    // the copies carry account data of the user's requests.
    bool packetTrace() const;
    // [API] SILENCE_LIMIT_MS: a connection on which the server stays silent this long (the
    // real-time connection, which carries the server's keep-alive feed) or leaves a request
    // unanswered this long (the request connection) is closed as a lost one. Default 60000;
    // 0 turns the check off; values below 100 are taken as 100.
    int silenceLimitMs() const;
    EndpointSettings endpoints() const;
    // API/TRUST_ANCHOR: the PEM file of the CA the broker's server certificate must come from;
    // default "VexaCA.pem" beside this file. Relative paths are taken from this file's folder.
    std::filesystem::path trustAnchorFile() const;

    static const std::vector<int>& DefaultProbePorts();

    int disconnectCount() const;      // MONITORING/DISCONNECT_COUNT, 0
    int abnormalTermination() const;  // MONITORING/ABNORMAL_TERMINATION, 0
    // The usage report sets both counters back to "0" after reading them.
    void resetMonitoring() const;
    void setNoticeChecked() const;  // NOTICE/CHECK = "1", once the notice dialog showed a notice
    // API/HTS_TITLE: the published title of the broker's trading terminal, "Halden Pro HTS".
    std::string htsWindowTitle() const;

private:
    int getInt(const char* section, const char* key, int def) const;
    std::string getString(const char* section, const char* key, const char* def) const;
    std::filesystem::path file_;
};

}  // namespace vexa
