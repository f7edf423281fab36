#include "ui/app/NewsWindows.h"

#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "platform/files/IniFile.h"
#include "platform/shell/HtmlPanel.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/PaneData.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/popups/CNewsWnd.h"
#include "ui/popups/CPopNewsWnd.h"

namespace ovui {
namespace {

QString NewsServer(COV2App& app)
{
    const auto ini = app.ProgramFolder() / "ovtrader.ini";
    const std::string service = ovp::IniFile::GetString(ini, "web", "ServiceUrl", "http://127.0.0.1:8080/");
    return QString::fromStdString(ovp::IniFile::GetString(ini, "web", "NewsUrl", service));
}

// The floating news windows of one main view: a child of the view, so they end with it.
class FloatingNews final : public QObject {
public:
    explicit FloatingNews(QObject* view) : QObject(view) { setObjectName(QStringLiteral("FloatingNews")); }
    CPopNewsWnd* Add(std::unique_ptr<CPopNewsWnd> window)
    {
        windows_.push_back(std::move(window));
        return windows_.back().get();
    }
    // After the window's own close event: it is destroyed on the next turn of the loop.
    void Closed(CPopNewsWnd* window)
    {
        QTimer::singleShot(0, this, [this, window] {
            std::erase_if(windows_, [window](const auto& w) { return w.get() == window; });
        });
    }

private:
    std::vector<std::unique_ptr<CPopNewsWnd>> windows_;
};

NewsHost LinkOf(COV2App& app)
{
    NewsHost link;
    link.server = NewsServer(app);
    link.currentCode = [&app] { return app.HubData().CurrentCode(); };
    link.findStock = [&app](const std::u16string& code) { return app.HubData().FindStock(code); };
    link.stocks = [&app] { return app.HubData().StocksByName(); };
    link.recentStocks = [&app] { return app.HubData().Recent(); };
    link.openFloating = [&app] { OpenFloatingNews(app); };
    if (CMainFrame* frame = app.MainFrame())
        link.mainWindow = frame->handle();
    // The body page needs the web engine, which only a program prepared for it before its
    // application object existed may start (OV2's main does; a test of the windows does not).
    link.browser = ovp::HtmlPanel::applicationPrepared();
    return link;
}

}  // namespace

CPopNewsWnd* OpenFloatingNews(COV2App& app)
{
    CMainFrame* frame = app.MainFrame();
    if (!frame)
        return nullptr;
    CChildView& view = frame->View();
    // Found by name: it declares no meta-object of its own for a typed lookup.
    auto* keeper = dynamic_cast<FloatingNews*>(
        view.findChild<QObject*>(QStringLiteral("FloatingNews"), Qt::FindDirectChildrenOnly));
    if (!keeper)
        keeper = new FloatingNews(&view);
    CPopNewsWnd* window = keeper->Add(std::make_unique<CPopNewsWnd>(LinkOf(app), &view.Popouts().List(),
                                                                    [keeper](CPopNewsWnd* w) { keeper->Closed(w); }));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->setGeometry(CPopNewsWnd::Placement(screen->availableGeometry()));
    window->show();
    return window;
}

void InstallNewsWindows(COV2App& app)
{
    app.Seams().SetFactory(ChildKind::BalanceNews, [&app](QWidget* parent) -> std::unique_ptr<ovp::WidgetWindow> {
        return std::make_unique<CNewsWnd>(LinkOf(app), parent);
    });
}

}  // namespace ovui
