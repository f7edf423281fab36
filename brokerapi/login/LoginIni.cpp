/*
 * Maps the keys of Login.ini onto a LoginIni and writes the adapter address back, with Path giving
 * both directions the same file.
 */
#include "brokerapi/login/LoginIni.h"

#include "platform/files/IniFile.h"

namespace vexa {

std::filesystem::path LoginIni::Path(const std::filesystem::path& libraryFolder)
{
    return libraryFolder / "Login.ini";
}

LoginIni LoginIni::Read(const std::filesystem::path& libraryFolder)
{
    const auto file = Path(libraryFolder);
    LoginIni ini;
    ini.usePrivIp = std::atoi(ovp::IniFile::GetString(file, "LOGIN", "USE_PRIVIP", "0").c_str());
    // Any non-zero number switches this on, negative ones too; atoi turns text without a leading
    // number into 0, and setPrivIp then stays empty.
    if (ini.usePrivIp)
        ini.setPrivIp = ovp::IniFile::GetString(file, "LOGIN", "SET_PRIVIP", "");
    ini.siseOnly = ovp::IniFile::GetInt(file, "LOGIN", "SISEONLY", 0);
    ini.passNoDlg = ovp::IniFile::GetInt(file, "CERT", "PASS_NO_DLG", 0);
    return ini;
}

bool LoginIni::WriteMacAddress(const std::filesystem::path& libraryFolder, const std::string& address)
{
    return ovp::IniFile::WriteString(Path(libraryFolder), "LOGIN", "MACAddr", address);
}

}  // namespace vexa
