#include "platform/net/HttpClient.h"

#include <memory>
#include <utility>

#include <QRegularExpression>

#include "platform/net/HttpGet.h"

namespace ovp {

HttpClient::HttpClient(QObject* parent) : QObject(parent) {}

HttpClient::~HttpClient()
{
    // The running transfers end with the client; their callbacks must not run into a dead client.
    for (HttpGet* g : std::as_const(running_))
        g->onFinished = nullptr;
}

QList<std::pair<QByteArray, QByteArray>> HttpClient::parseHeaders(const QString& extraHeaders)
{
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Splitting on every line break keeps a value from smuggling a header line of its own.
    for (const QString& line : extraHeaders.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLatin1();
        if (name.isEmpty() || name.contains(' '))
            continue;
        headers.append({name, line.mid(colon + 1).trimmed().toUtf8()});
    }
    return headers;
}

std::uint64_t HttpClient::get(const QUrl& url, const QString& extraHeaders, Finished onFinished, Sent onSent,
                              const DownloadLimits& limits, Progress onProgress)
{
    // Plain bodies, as WinInet asks for them: Content-Length then counts the bytes received.
    HttpGet::Headers headers{{"Accept-Encoding", "identity"}};
    headers += parseHeaders(extraHeaders);
    auto* get = new HttpGet(url, std::move(headers), limits, nullptr, this);
    const std::uint64_t id = ++next_;
    auto body = std::make_shared<QByteArray>();
    get->onChunk = [body](const QByteArray& chunk) { body->append(chunk); };
    get->onProgress = std::move(onProgress);
    get->onSent = std::move(onSent);
    get->onFinished = [this, id, get, body, onFinished = std::move(onFinished)] {
        running_.remove(id);
        get->deleteLater();
        HttpResponse r;
        r.status = get->status();
        r.contentLength = get->announced();
        r.received = get->received();
        r.body = std::move(*body);
        r.failure = get->failure();
        // A whole answer, whatever its status: 4xx and 5xx are answers whose status says it.
        r.ok = r.failure == DownloadFailure::None;
        r.error = get->error();
        if (onFinished)
            onFinished(std::move(r));
    };
    running_.insert(id, get);
    get->Start();
    return id;
}

void HttpClient::cancel(std::uint64_t request)
{
    if (HttpGet* get = running_.value(request))
        get->Fail(DownloadFailure::Cancelled);
}

}  // namespace ovp
