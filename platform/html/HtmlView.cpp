#include "platform/html/HtmlView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickWindow>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <cstdio>

#include "platform/html/BundledPageScheme.h"
#include "platform/html/WebOrigin.h"
#include "platform/log/Log.h"
#include "platform/shell/HtmlPanel.h"

namespace ovp {

void HtmlView::prepareApplication()
{
    // OpenGL is kept out as in OV2, which loads the web engine later (HtmlPanel): none on X until
    // the application has settled it, and a shared context never created. A shared context made
    // for the web engine (Qt::AA_ShareOpenGLContexts) would load the display's OpenGL (the GL
    // library, its driver and LLVM: some 60 MiB) as the application object is made, for pages
    // composed in software.
    HtmlPanel::prepareApplication();
    HtmlPanel::shareContextForWebEngine();
    BundledPageScheme::registerScheme();
    composeInSoftware();
}

void HtmlView::composeInSoftware()
{
    // Chromium's frames reach the view through Qt Quick. Composed with OpenGL they come out black
    // wherever the window's GL cannot present them (a virtual display such as Xvfb, a remote
    // session without a GPU), the window that holds a view turns black with it, and where the
    // display has no OpenGL at all the view cannot be made. The software scene graph draws them
    // on every display; the pages are small documents, so composing them in software costs
    // nothing a user notices. QT_QUICK_BACKEND, when set, still decides.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

class HtmlView::Page final : public QWebEnginePage {
public:
    explicit Page(QObject* parent) : QWebEnginePage(parent) {}
    bool silent = false;
    int silenced = 0;
    QString origin;  // empty: any

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!origin.isEmpty() && WebOrigin(url) != origin) {
            log::kPlatform.warn("browser panel: %s refused, not of %s", url.toString().toUtf8().constData(),
                                origin.toUtf8().constData());
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override
    {
        if (level != ErrorMessageLevel)
            return;
        if (silent) {
            ++silenced;
            return;
        }
        log::kPlatform.warn("script error: %s (%s:%d)", message.toUtf8().constData(), source.toUtf8().constData(),
                            line);
    }
};

HtmlView::HtmlView(Kind kind, QWidget* parent) : QWebEngineView(parent), kind_(kind)
{
    page_ = new Page(this);
    setPage(page_);
    if (kind_ == Kind::BrowserPanel)
        setContextMenuPolicy(Qt::NoContextMenu);
}

HtmlView::~HtmlView()
{
    // The page may outlive the channel among our children; it must not keep pointing at it.
    if (channel_)
        page()->setWebChannel(nullptr);
}

HtmlBridge* HtmlView::enableBridge(HtmlBridgeConfig config, HtmlBridgeHandler& handler)
{
    if (kind_ != Kind::Dialog || bridge_)
        return bridge_;
    QWebEnginePage* p = page();
    bridge_ = new HtmlBridge(*p, handler, std::move(config), this);
    channel_ = new QWebChannel(this);
    channel_->registerObject(QStringLiteral("ovBridge"), bridge_);
    p->setWebChannel(channel_);

    QWebEngineScript script;
    script.setName(QStringLiteral("ovBridge"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(bridge_->pageScript());
    p->scripts().insert(script);
    return bridge_;
}

void HtmlView::restrictToOrigin(const QString& origin)
{
    if (kind_ == Kind::BrowserPanel)
        page_->origin = origin;
}

void HtmlView::setSilent(bool silent)
{
    if (page_)
        page_->silent = silent;
}

bool HtmlView::isSilent() const
{
    return page_ && page_->silent;
}

int HtmlView::silencedScriptErrors() const
{
    return page_ ? page_->silenced : 0;
}

void HtmlView::callScript(const QString& function, const QString& argument)
{
    // Name and argument go in as JSON strings, so neither can add code of its own.
    const QString args =
        QString::fromUtf8(QJsonDocument(QJsonArray{function, argument}).toJson(QJsonDocument::Compact));
    page()->runJavaScript(QStringLiteral("(function (a) { var f = window[a[0]];"
                                         " if (typeof f === 'function') { try { f(a[1]); } catch (e) {} } })(%1);")
                              .arg(args));
}

}  // namespace ovp
