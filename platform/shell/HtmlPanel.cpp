#include "platform/shell/HtmlPanel.h"

#include <mutex>

#include <QCoreApplication>

#include "platform/dynlib/DynamicLibrary.h"
#include "platform/log/Log.h"

namespace ovp {
namespace {

constexpr const char* kScheme = "ovres";
constexpr const char* kHost = "app";

using MakePanel = HtmlPanel* (*)(int kind, QWidget* parent);
using ServePages = void (*)(const QString& root);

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

}  // namespace

void HtmlPanel::prepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

HtmlPanel* HtmlPanel::make(Kind kind, QWidget* parent)
{
    HtmlLibrary* l = Library();
    return l ? l->make(int(kind), parent) : nullptr;
}

bool HtmlPanel::serveBundledPages(const QString& root)
{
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
