#pragma once
// A web view of the program's HTML dialogs and news panel, made by the HTML library (libovhtml.so
// beside this one, on Qt WebEngine), which is loaded the first time a page opens: a start that
// shows no page maps neither WebEngine nor Qt Quick and Qml, which cost start-up time and memory.
// The panel holds the library's view (ovp::HtmlView) as its only child, filling it. GUI thread.
#include <functional>

#include <QUrl>
#include <QWidget>

#include "platform/html/HtmlBridgeHandler.h"

namespace ovp {

class HtmlPanel : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Dialog, BrowserPanel };

    // Marks a program that shows web pages, before its QApplication is made. The web engine
    // composes its pages in software (set by the library before its first view), so the program
    // loads no OpenGL, at its start or with its first page, and a display without OpenGL (an X
    // server without GLX) shows them too. The page scheme is registered by the library itself
    // before its first view.
    static void prepareApplication();
    // Whether the program marked itself so: a window that may show a page without needing one
    // (the news body) shows it only then; a test of the windows starts no web engine.
    static bool applicationPrepared();
    // Right after the QApplication is made, in a program that called prepareApplication().
    static void applicationMade();
    // The web engine reads the application's shared OpenGL context when it starts, and ends the
    // program where there is none: it gets one that is never created (nothing of OpenGL is loaded
    // for it; the engine only reads its format), unless the program has one. Before the first web
    // engine object, and before the QApplication in a program that links the web engine, which
    // looks for the context as the application object is made. Loading the library does it.
    static void shareContextForWebEngine();
    // A panel of the library's, the library loaded now if it is not yet; null (and a log line)
    // when it cannot be loaded, or when pages are refused here (pagesRefused).
    static HtmlPanel* make(Kind kind, QWidget* parent);
    // Pages cannot run in this process: the web engine (Chromium) cannot start its sandbox for
    // root, and it then ends the whole program at its first page, unless the sandbox was turned
    // off for it (QTWEBENGINE_DISABLE_SANDBOX set, or --no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS
    // or the program's arguments), as scripts/demo does as root. The program never turns it off
    // itself: it shows no page instead.
    static bool pagesRefused();
    // True when a page is refused now (pagesRefused); the first refusal of the process runs the
    // notice, on the calling (GUI) thread, so the user learns once why no page shows.
    static bool refusePage();
    static void setRefusalNotice(std::function<void()> notice);
    // The program's own pages served as ovres://app/<path> from root (a resource folder); later
    // calls do nothing. False when the library cannot be loaded or pages are refused here.
    static bool serveBundledPages(const QString& root);
    // The address of a bundled page and the origin of them all.
    static QUrl bundledPage(const QString& path);
    static QString bundledOrigin();

    // Gives the pages window.external (dialogs only; before the first load).
    virtual void enableBridge(HtmlBridgeConfig config, HtmlBridgeHandler& handler) = 0;
    // The page's global function called with one text argument, the outcome ignored.
    virtual void callScript(const QString& function, const QString& argument) = 0;
    // A browser panel shows pages of that origin only. Before the first load.
    virtual void restrictToOrigin(const QString& origin) = 0;
    virtual void setSilent(bool silent) = 0;
    virtual bool isSilent() const = 0;
    virtual int silencedScriptErrors() const = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void setHtml(const QString& html) = 0;
    virtual QUrl url() const = 0;
    // The web view itself (a QWebEngineView), for what only it offers.
    virtual QWidget* view() const = 0;

signals:
    void loadFinished(bool ok);
    // The page at `url` could not be had: its server did not answer, or answered with an HTTP
    // error status. The web engine's own error page then stands in the view.
    void loadFailed(const QUrl& url);

protected:
    using QWidget::QWidget;
};

}  // namespace ovp
