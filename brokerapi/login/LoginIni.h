#pragma once
// Login.ini in the library's folder: the keys the login chain reads (private address, quote-only,
// going on without a certificate) and the adapter address it writes. Read anew at each use; a
// missing file gives the defaults. Manager's thread.
#include <filesystem>
#include <string>

namespace vexa {

struct LoginIni {
    int usePrivIp = 0;      // [LOGIN] USE_PRIVIP
    std::string setPrivIp;  // [LOGIN] SET_PRIVIP, read when USE_PRIVIP is on
    int siseOnly = 0;       // [LOGIN] SISEONLY
    int passNoDlg = 0;      // [CERT] PASS_NO_DLG

    static std::filesystem::path Path(const std::filesystem::path& libraryFolder);  // + "Login.ini"
    static LoginIni Read(const std::filesystem::path& libraryFolder);
    static bool WriteMacAddress(const std::filesystem::path& libraryFolder,
                                const std::string& address);  // [LOGIN] MACAddr
};

}  // namespace vexa
