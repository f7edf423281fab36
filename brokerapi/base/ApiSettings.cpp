/*
 * Turns entries of one INI file into typed settings for the rest of the library. Readers pass
 * through getInt or getString, which hand the stored path to IniFile on each call, so an edit to
 * the file shows at the next read and nothing here needs refreshing. Comma-separated entries are
 * cut by SplitList before use. The few writers go straight to IniFile and store their values as
 * text. The object's only state is the path, which is why even the writing methods are const.
 */
#include "brokerapi/base/ApiSettings.h"

#include <algorithm>

#include <cstdlib>

#include "platform/files/IniFile.h"

namespace vexa {
namespace {

// Order and duplicates are kept, blank items vanish, and only spaces are trimmed, not tabs: "a, ,b
// " gives "a" and "b".
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // The bound includes text.size() because start may land exactly on the end, where substr is
    // still valid and yields an empty item. For "80," the second pass starts at 3, finds no comma,
    // drops the empty item and moves start to 4, which ends the loop.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        std::string item = text.substr(start, comma - start);
        while (!item.empty() && item.front() == ' ')
            item.erase(item.begin());
        while (!item.empty() && item.back() == ' ')
            item.pop_back();
        if (!item.empty())
            out.push_back(item);
        start = comma + 1;
    }
    return out;
}

}  // namespace

ApiSettings::ApiSettings(std::filesystem::path iniFile) : file_(std::move(iniFile)) {}

int ApiSettings::getInt(const char* section, const char* key, int def) const
{
    return ovp::IniFile::GetInt(file_, section, key, def);
}

std::string ApiSettings::getString(const char* section, const char* key, const char* def) const
{
    return ovp::IniFile::GetString(file_, section, key, def);
}

int ApiSettings::useEtcServer() const
{
    return getInt("API", "USE_ETC_SERVER", 0);
}
int ApiSettings::checkMultiLogin() const
{
    return getInt("API", "CHECK_MULTILOGIN", 1);
}
int ApiSettings::showTray() const
{
    return getInt("API", "SHOW_TRAY", 1);
}
int ApiSettings::checkLoginList() const
{
    return getInt("API", "CHECK_LOGINLIST", 0);
}
bool ApiSettings::packetTrace() const
{
    // Exactly 1 turns tracing on; 2 or -1 leaves it off.
    return getInt("API", "PACKET_TRACE", 0) == 1;
}

int ApiSettings::silenceLimitMs() const
{
    const int ms = getInt("API", "SILENCE_LIMIT_MS", 60000);
    // Negative values also turn the check off: -5 gives 0, 50 gives 100, 60000 stays.
    return ms <= 0 ? 0 : std::max(ms, 100);
}

const std::vector<int>& ApiSettings::DefaultProbePorts()
{
    // Same ports in the same order as the default text in probePorts, so a change to one belongs
    // in the other too. Being static, the list outlives each reference handed out.
    static const std::vector<int> ports = {20001, 20020, 8080, 80, 30001, 30030, 60001, 60060};
    return ports;
}

std::vector<int> ApiSettings::probePorts() const
{
    const std::string text = getString("API", "PROBE_PORTS", "20001,20020,8080,80,30001,30030,60001,60060");
    std::vector<int> out;
    for (const auto& item : SplitList(text)) {
        // Text without a leading number becomes 0 and is dropped along with ports outside 1 to
        // 65535, so "20001,abc,70000,80" gives 20001 and 80. The upper bound matters because the
        // connection narrows its port to 16 bits, where 65536 would turn into 0.
        const int p = std::atoi(item.c_str());
        if (p > 0 && p < 65536)
            out.push_back(p);
    }
    return out;
}

EndpointSettings ApiSettings::endpoints() const
{
    // The broker's real endpoints are not part of this code base; the defaults name hosts under
    // the reserved .invalid domain, so an unconfigured library never reaches a stranger's server.
    EndpointSettings e;
    e.primaryHost = getString("HOSTS", "PRIMARY", "api.halden.invalid");
    e.legacySuffix = getString("HOSTS", "LEGACY_SUFFIX", ".haldensec.invalid");
    e.currentSuffix = getString("HOSTS", "CURRENT_SUFFIX", ".halden.invalid");
    e.demoHost = getString("HOSTS", "DEMO", "demo.halden.invalid");
    e.demoAddress1 = getString("HOSTS", "DEMO_ADDRESS1", "");
    e.demoAddress2 = getString("HOSTS", "DEMO_ADDRESS2", "");
    e.testHost = getString("HOSTS", "TEST", "test.halden.invalid");
    e.testAddress = getString("HOSTS", "TEST_ADDRESS", "");
    e.vipHost1 = getString("HOSTS", "VIP1", "vip1.halden.invalid");
    e.vipHost2 = getString("HOSTS", "VIP2", "vip2.halden.invalid");
    e.vipAddress2 = getString("HOSTS", "VIP2_ADDRESS", "");
    // The list keeps the order of the text, which is the order in which the hosts are tried.
    e.fallbackHosts =
        SplitList(getString("HOSTS", "FALLBACK_HOSTS", "api1.halden.invalid,api2.halden.invalid,api3.halden.invalid"));
    e.fallbackAddresses = SplitList(getString("HOSTS", "FALLBACK_ADDRESSES", ""));
    return e;
}

}  // namespace vexa

namespace vexa {

std::filesystem::path ApiSettings::trustAnchorFile() const
{
    std::filesystem::path p = getString("API", "TRUST_ANCHOR", "VexaCA.pem");
    // With the settings in /opt/vexa/VexaAPI.ini, the default name becomes /opt/vexa/VexaCA.pem.
    return p.is_absolute() ? p : file_.parent_path() / p;
}

}  // namespace vexa

namespace vexa {

int ApiSettings::disconnectCount() const
{
    return getInt("MONITORING", "DISCONNECT_COUNT", 0);
}
int ApiSettings::abnormalTermination() const
{
    return getInt("MONITORING", "ABNORMAL_TERMINATION", 0);
}
void ApiSettings::resetMonitoring() const
{
    // Zero is also the default both counters are read with, so a reset entry and an absent one
    // look the same.
    ovp::IniFile::WriteString(file_, "MONITORING", "DISCONNECT_COUNT", "0");
    ovp::IniFile::WriteString(file_, "MONITORING", "ABNORMAL_TERMINATION", "0");
}
void ApiSettings::setNoticeChecked() const
{
    ovp::IniFile::WriteString(file_, "NOTICE", "CHECK", "1");
}
std::string ApiSettings::htsWindowTitle() const
{
    return getString("API", "HTS_TITLE", "Halden Pro HTS");
}

}  // namespace vexa
