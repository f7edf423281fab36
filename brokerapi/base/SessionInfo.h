#pragma once
// The process-wide session values of the library: modes set by `HNX_SetMode`, the connect target,
// the local address, the last error and the library's folders. Touched only on the manager's
// thread (the thread that loaded the library), like every export; no lock.
#include <string>
#include <string_view>

namespace vexa {

struct SessionInfo {
    // Modes (`HNX_SetMode`).
    std::string mediaCode = "41";  // two characters
    char mediaLetter = 's';
    char serviceLetter = '0';
    int adminMode = 0;
    int quoteOnlyPartner = 0;
    int freeCapture = 0;
    int rateLimitSwitch = 1;
    int notifyFlag = 0;
    std::string callerKind;  // `HNX_SetUseAPIVer`

    // Connect target and addresses.
    std::string connectServer;  // at most 128 characters
    int connectPort = 0;
    bool testServer = false;         // set when the test host was chosen; read by the login chain
    std::string localAddress;        // "%d.%d.%d.%d"
    std::string localAddressPadded;  // "%03d.%03d.%03d.%03d"
    std::string localAddressDigits;  // "%03d%03d%03d%03d"

    int serverType = 0;  // 0 real, 1 demo, 2 other
    int overseasFutures = 0;
    int fx = 0;
    int lastError = 0;

    std::string libraryFolder;  // folder of the library file, no trailing separator
    std::string commonFolder;   // libraryFolder + "/../Common"

    // What an `HNX_SetMode` key asks of the manager beyond these values.
    enum class ModeEffect { None, ShowChartManager };
    // Keys compare case-sensitively, values against "TRUE"; both are CP949 bytes from the caller.
    ModeEffect ApplyMode(std::string_view key, std::string_view value);
    // Stores the three forms of a dotted IPv4 address.
    void SetLocalAddress(unsigned a, unsigned b, unsigned c, unsigned d);
};

// The one instance of the process.
SessionInfo& Session();

}  // namespace vexa
