#pragma once
// The launcher program OV2Run: it shows its window, brings the installed files up to date from
// the signed update manifest and starts the user-interface program, then closes. Its settings
// live in "OV2.ini" beside it: [update] ManifestUrl (the manifest's address; the program's first
// argument overrides it), [web] ServiceUrl (the service whose page the browser panel shows) and
// RemoteSupportUrl (the remote-support page opened in the user's browser). GUI thread.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QUrl>

namespace ov2run {

class CMainFrame;

inline constexpr char kDefaultManifestUrl[] = "http://127.0.0.1:8080/update/manifest.txt";
inline constexpr char kDefaultServiceUrl[] = "http://127.0.0.1:8080/";
inline constexpr char kDefaultRemoteSupportUrl[] = "http://127.0.0.1:8080/support/remote.html";

class COV2RunApp {
public:
    // "OV2Run.AppID.NoVersion"
    static const char* AppId();

    COV2RunApp(std::filesystem::path programFolder, std::vector<std::string> args);
    ~COV2RunApp();

    // Shows the main frame and runs the event loop until it closes; the exit code.
    int Run();

    const std::filesystem::path& ProgramFolder() const { return folder_; }
    // The settings file, known once the start-up timer has made it.
    const std::filesystem::path& SettingsPath() const { return settingsPath_; }
    void SetSettingsPath(std::filesystem::path path) { settingsPath_ = std::move(path); }

    QUrl ManifestUrl() const;
    QUrl BrowserPage() const;  // the service's "/ovrun.aspx?sf=OVE1"
    QString RemoteSupportUrl() const;

private:
    std::string Setting(const char* section, const char* key, const char* fallback) const;

    std::filesystem::path folder_;
    std::vector<std::string> args_;
    std::filesystem::path settingsPath_;
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace ov2run
