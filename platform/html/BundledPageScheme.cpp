/*
 * Serves bundled files to web engine pages by answering requests under a custom URL scheme. The
 * scheme is registered first, then a handler holding the root is put on a profile, and the engine
 * calls that handler for each request, which ends in a reply or a failure.
 */
#include "platform/html/BundledPageScheme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "platform/shell/HtmlPanel.h"

namespace ovp {

void BundledPageScheme::registerScheme()
{
    // An unknown scheme comes back with an empty name, so only a repeated call returns here.
    if (QWebEngineUrlScheme::schemeByName(kScheme).name() == kScheme)
        return;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// The host in these addresses must equal kHost, or requestStarted denies the page.
QString BundledPageScheme::origin()
{
    return HtmlPanel::bundledOrigin();
}

QUrl BundledPageScheme::url(const QString& path)
{
    return HtmlPanel::bundledPage(path);
}

void BundledPageScheme::install(const QString& root, QWebEngineProfile* profile)
{
    if (!profile)
        profile = QWebEngineProfile::defaultProfile();
    // A profile keeps the first handler of a scheme and ignores a second, so the old one is
    // removed before the new root can take effect.
    if (const QWebEngineUrlSchemeHandler* old = profile->urlSchemeHandler(kScheme)) {
        profile->removeUrlSchemeHandler(const_cast<QWebEngineUrlSchemeHandler*>(old));
        delete old;
    }
    profile->installUrlSchemeHandler(kScheme, new BundledPageScheme(root, profile));
}

BundledPageScheme::BundledPageScheme(QString root, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), root_(std::move(root))
{}

void BundledPageScheme::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET" || url.host() != QLatin1String(kHost)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // A cleaned absolute path cannot climb above "/", so the file stays under the root.
    const QString path = QDir::cleanPath(QLatin1Char('/') + url.path(QUrl::FullyDecoded));
    if (path == QLatin1String("/") || path.contains(QLatin1String("/../")) || path.endsWith(QLatin1String("/.."))) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // For root ":/html", the URL path "/341.html" becomes "//341.html", is cleaned to "/341.html"
    // and opens ":/html/341.html".
    QFile file(root_ + path);
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* buffer = new QBuffer(job);  // the job owns what it reads from
    // setData has no effect on an open buffer, so it comes before open.
    buffer->setData(file.readAll());
    buffer->open(QIODevice::ReadOnly);
    const QByteArray mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
    job->reply(mime, buffer);
}

}  // namespace ovp
