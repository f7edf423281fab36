/*
 * Opens the replay player's window and gives it a host that speaks for the program. Market
 * questions go through an ordinary chart host, stock lists and dates come from the data hub, and
 * packets leave through the main view. The frame owns its host, and the view's destruction deletes
 * the frame, so the host's reference to the view stays good. The replay server's address comes
 * from the program's ini file, cut down to the server alone.
 */
#include "ui/app/AppPlayer.h"

#include <QObject>
#include <QUrl>

#include "platform/files/IniFile.h"
#include "ui/app/AppCharts.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/charts/ChartHost.h"
#include "ui/core/hub/PaneData.h"
#include "ui/training/CPlayFrame.h"
#include "ui/training/PlayerHost.h"

namespace ovui {
namespace {

constexpr const char* kDefaultReplayServer = "http://127.0.0.1:8080/";

class AppPlayerHost final : public training::PlayerHost {
public:
    AppPlayerHost(COV2App& app, CChildView& view) : app_(app), view_(view), charts_(MakeChartHost(app)) {}

    int TradingDate() const override { return charts_->TradingDate(); }
    int ServerHour() const override { return charts_->ServerHour(); }
    bool MarketOpen() const override { return charts_->MarketOpen(); }
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override
    {
        return charts_->FindStock(code);
    }
    // The view's sender: what the view's own requests take (a test's sink included).
    void SendToRelay(const ov::Packet& packet) override { view_.SendToRelay(packet); }
    std::u16string CurrentCode() const override { return charts_->CurrentCode(); }
    std::u16string DecodeData(std::u16string_view encoded) const override { return charts_->DecodeData(encoded); }
    void Log(int level, std::u16string_view text) override { charts_->Log(level, text); }

    std::vector<int> TradingDays() const override
    {
        // Text that is not a whole number converts to 0 and is skipped with other values below 1.
        // The hub's order is kept, and the fallback below means the list is never empty.
        std::vector<int> days;
        for (const std::u16string& d : app_.HubData().Dates())
            if (const int day = QString::fromStdU16String(d).toInt(); day > 0)
                days.push_back(day);
        if (days.empty())
            days.push_back(app_.HubData().TradingDate());  // before the relay's list: today
        return days;
    }
    // The ovui:: is needed: inside the class the plain name finds this method, which takes no
    // argument.
    QString ReplayServer() const override { return ovui::ReplayServer(app_); }
    StockList StocksByName() const override { return app_.HubData().StocksByName(); }
    StockList RecentStocks() const override { return app_.HubData().Recent(); }
    ovp::Hwnd MainWindow() const override
    {
        const CMainFrame* frame = app_.MainFrame();
        return frame ? frame->handle() : ovp::Hwnd{};
    }

private:
    COV2App& app_;
    CChildView& view_;
    std::unique_ptr<charts::ChartHost> charts_;
};

// The frame keeps its host alive: the host is made first and dies last.
struct PlayerHostHolder {
    std::unique_ptr<training::PlayerHost> host;
};

class AppPlayFrame final : private PlayerHostHolder, public training::CPlayFrame {
public:
    // The host's base is built first, so *host is valid here, while `h` has already been moved
    // from.
    AppPlayFrame(std::unique_ptr<training::PlayerHost> h, ovp::Hwnd view)
        : PlayerHostHolder{std::move(h)}, training::CPlayFrame(*host, view)
    {}
};

}  // namespace

QString WebServerOrigin(COV2App& app, const char* key)
{
    const auto ini = app.ProgramFolder() / "ovtrader.ini";
    // ServiceUrl is the default for the requested key, and the built-in address is the default for
    // ServiceUrl.
    const std::string service = ovp::IniFile::GetString(ini, "web", "ServiceUrl", kDefaultReplayServer);
    const QUrl url(QString::fromStdString(ovp::IniFile::GetString(ini, "web", key, service)));
    // The page's path is fixed: only where the server is counts.
    const QUrl origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                     QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
    // Scheme, host and port remain: a server on port 9000 with /app?x=1 behind it loses that tail.
    // An entry without a scheme parses with an empty host and takes the built-in address, not
    // ServiceUrl. Both results end without a slash.
    return origin.isValid() && !origin.host().isEmpty()
               ? origin.toString()
               : QUrl(kDefaultReplayServer).adjusted(QUrl::RemovePath).toString();
}

QString ReplayServer(COV2App& app)
{
    return WebServerOrigin(app, "ReplayUrl");
}

std::unique_ptr<training::PlayerHost> MakePlayerHost(COV2App& app, CChildView& view)
{
    return std::make_unique<AppPlayerHost>(app, view);
}

training::CPlayFrame* NewPlayFrame(COV2App& app, CChildView& view)
{
    // The frame is also the context of the connection below: if it is deleted first, Qt drops the
    // connection and the view's end does not delete it twice.
    auto* frame = new AppPlayFrame(MakePlayerHost(app, view), view.handle());
    // A window of its own on the desktop, yet never outliving the view its host sends through.
    QObject::connect(&view, &QObject::destroyed, frame, [frame] { delete frame; });
    return frame;
}

}  // namespace ovui
