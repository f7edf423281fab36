#include "platform/shell/HtmlPanel.h"

#include <atomic>
#include <mutex>

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QStringList>

#include <unistd.h>

#include "platform/dynlib/DynamicLibrary.h"
#include "platform/log/Log.h"

// Qt's own setter of the application's shared OpenGL context (exported by Qt GUI, declared only in
// its private headers; Qt WebEngine reads that context with no check that there is one).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace ovp {
namespace {

constexpr const char* kScheme = "ovres";
constexpr const char* kHost = "app";

using MakePanel = HtmlPanel* (*)(int kind, QWidget* parent);
using ServePages = void (*)(const QString& root);

std::atomic<bool> g_prepared{false};
bool g_xGlTurnedOff = false;

struct HtmlLibrary {
    DynamicLibrary library;
    MakePanel make = nullptr;
    ServePages serve = nullptr;
};

// The library beside this one (both stand in the program's folder), loaded once for the process
// and never unloaded: its views and the web engine live until the end.
HtmlLibrary* Library()
{
    static HtmlLibrary* loaded = [] {
        // The pages are composed in software (HtmlView::composeInSoftware).
        HtmlPanel::shareContextForWebEngine();
        auto* l = new HtmlLibrary;
        if (!l->library.openBesidePlatform("libovhtml.so") ||
            !(l->make = l->library.function<MakePanel>("ovhtml_make_panel")) ||
            !(l->serve = l->library.function<ServePages>("ovhtml_serve_pages"))) {
            log::kPlatform.warn("html: %s", l->library.error().c_str());
            delete l;
            return static_cast<HtmlLibrary*>(nullptr);
        }
        return l;
    }();
    return loaded;
}

std::function<void()>& RefusalNotice()
{
    static std::function<void()> notice;
    return notice;
}

}  // namespace

bool HtmlPanel::pagesRefused()
{
    if (::getuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return false;
    QStringList flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (QCoreApplication::instance())
        flags += QCoreApplication::arguments().mid(1);
    return !flags.contains(QStringLiteral("--no-sandbox"));
}

bool HtmlPanel::refusePage()
{
    if (!pagesRefused())
        return false;
    static bool told = false;
    if (!told) {
        told = true;
        log::kPlatform.warn("html: no page is shown: the web engine's sandbox cannot start as root, and it is not "
                            "turned off (QTWEBENGINE_DISABLE_SANDBOX=1 turns it off, as scripts/demo does)");
        if (RefusalNotice())
            RefusalNotice()();
    }
    return true;
}

void HtmlPanel::setRefusalNotice(std::function<void()> notice)
{
    RefusalNotice() = std::move(notice);
}

void HtmlPanel::prepareApplication()
{
    g_prepared = true;
    // On X, Qt would load the display's OpenGL (the GL library, its driver and LLVM: some 60 MiB)
    // when the web engine starts, for nothing this program draws. Where the user has not chosen,
    // the X platform is told there is none until it has settled that (applicationMade).
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        g_xGlTurnedOff = true;
    }
}

void HtmlPanel::applicationMade()
{
    if (!g_xGlTurnedOff)
        return;
    // Asking whether OpenGL may be used from threads makes the X platform settle its GL for good;
    // then the variable goes, so the programs this one starts do not inherit it.
    QOpenGLContext::supportsThreadedOpenGL();
    qunsetenv("QT_XCB_GL_INTEGRATION");
    g_xGlTurnedOff = false;
}

void HtmlPanel::shareContextForWebEngine()
{
    if (!QOpenGLContext::globalShareContext())
        qt_gl_set_global_share_context(new QOpenGLContext);
}

bool HtmlPanel::applicationPrepared()
{
    return g_prepared;
}

HtmlPanel* HtmlPanel::make(Kind kind, QWidget* parent)
{
    if (refusePage())
        return nullptr;
    HtmlLibrary* l = Library();
    return l ? l->make(int(kind), parent) : nullptr;
}

bool HtmlPanel::serveBundledPages(const QString& root)
{
    // Serving them readies the web engine, which would end the program as make() would.
    if (refusePage())
        return false;
    HtmlLibrary* l = Library();
    if (!l)
        return false;
    static std::once_flag once;
    std::call_once(once, [&] { l->serve(root); });
    return true;
}

QUrl HtmlPanel::bundledPage(const QString& path)
{
    QUrl u;
    u.setScheme(QString::fromLatin1(kScheme));
    u.setHost(QString::fromLatin1(kHost));
    u.setPath(QLatin1Char('/') + path);
    return u;
}

QString HtmlPanel::bundledOrigin()
{
    return QString::fromLatin1(kScheme) + QLatin1String("://") + kHost;
}

}  // namespace ovp
