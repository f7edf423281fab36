#include "launcher/COV2RunApp.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>

#include "launcher/CChildView.h"
#include "launcher/CMainFrame.h"
#include "launcher/ManifestUpdate.h"
#include "platform/files/IniFile.h"

namespace ov2run {

const char* COV2RunApp::AppId()
{
    return "OV2Run.AppID.NoVersion";
}

COV2RunApp::COV2RunApp(std::filesystem::path programFolder, std::vector<std::string> args)
    : folder_(std::move(programFolder)), args_(std::move(args))
{
    QCoreApplication::setApplicationName(QString::fromLatin1(AppId()));
}

COV2RunApp::~COV2RunApp() = default;

int COV2RunApp::Run()
{
    frame_ = std::make_unique<CMainFrame>(*this);
    frame_->show();
    frame_->View().setFocus();
    const int code = QApplication::exec();
    // The window has closed. The update's thread stops within a moment when it is downloading;
    // a step that cannot stop (unpacking, a digest of a large file) does not keep a program
    // without a window alive: the program ends without it. What it leaves is in its private
    // folder, which the next launcher clears.
    if (!frame_->View().StopUpdate(std::chrono::milliseconds(700))) {
        kLog.warn("the update did not stop with the window; the program ends without it");
        std::_Exit(code);
    }
    frame_.reset();
    return code;
}

std::string COV2RunApp::Setting(const char* section, const char* key, const char* fallback) const
{
    return ovp::IniFile::GetString(folder_ / "OV2.ini", section, key, fallback);
}

QUrl COV2RunApp::ManifestUrl() const
{
    if (!args_.empty())
        return QUrl(QString::fromStdString(args_.front()));
    return QUrl(QString::fromStdString(Setting("update", "ManifestUrl", kDefaultManifestUrl)));
}

QUrl COV2RunApp::BrowserPage() const
{
    return QUrl(QString::fromStdString(Setting("web", "ServiceUrl", kDefaultServiceUrl)))
        .resolved(QUrl(QStringLiteral("/ovrun.aspx?sf=%1").arg(QStringLiteral("OVE1"))));
}

QString COV2RunApp::RemoteSupportUrl() const
{
    return QString::fromStdString(Setting("web", "RemoteSupportUrl", kDefaultRemoteSupportUrl));
}

}  // namespace ov2run
