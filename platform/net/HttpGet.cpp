#include "platform/net/HttpGet.h"

#include <algorithm>
#include <cctype>

#include <QPointer>

#include "platform/net/TcpSocket.h"

namespace ovp {
namespace {

// A head (status line and headers) or a chunk line longer than this is no answer of a web server.
constexpr qsizetype kMaxHead = 64 * 1024;
constexpr qsizetype kMaxLine = 8 * 1024;

bool Redirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool Secure(const QUrl& url)
{
    return url.scheme() == QLatin1String("https");
}

bool Fetchable(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// The end of a head: the first empty line; -1 when it has not come yet. *next is where the body
// starts.
qsizetype HeadEnd(const QByteArray& in, qsizetype* next)
{
    for (qsizetype at = in.indexOf('\n'); at >= 0; at = in.indexOf('\n', at + 1)) {
        if (at + 1 < in.size() && in[at + 1] == '\n') {
            *next = at + 2;
            return at;
        }
        if (at + 2 < in.size() && in[at + 1] == '\r' && in[at + 2] == '\n') {
            *next = at + 3;
            return at;
        }
    }
    return -1;
}

QByteArray Line(const QByteArray& in, qsizetype from, qsizetype to)
{
    QByteArray line = in.mid(from, to - from);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

}  // namespace

HttpGet::HttpGet(const QUrl& url, Headers headers, const DownloadLimits& limits, const std::atomic<bool>* cancelFlag,
                 QObject* parent)
    : QObject(parent), url_(url), headers_(std::move(headers)), limits_(limits), cancelFlag_(cancelFlag)
{
    stall_.setSingleShot(true);
    stall_.setInterval(limits_.stall);
    connect(&stall_, &QTimer::timeout, this, [this] { Fail(DownloadFailure::Stalled); });
    total_.setSingleShot(true);
    total_.setInterval(limits_.total);
    connect(&total_, &QTimer::timeout, this, [this] { Fail(DownloadFailure::TimedOut); });
    poll_.setInterval(50);
    connect(&poll_, &QTimer::timeout, this, [this] {
        if (cancelFlag_->load())
            Fail(DownloadFailure::Cancelled);
    });
}

HttpGet::~HttpGet()
{
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

void HttpGet::Start()
{
    stall_.start();
    total_.start();
    if (cancelFlag_)
        poll_.start();
    // Said after Start() returns, as every other outcome is.
    if (!Fetchable(url_)) {
        QTimer::singleShot(0, this, [this] {
            Finish(DownloadFailure::Network, QStringLiteral("not an http address: %1").arg(url_.toDisplayString()));
        });
        return;
    }
    if (Secure(url_) && !TcpSocket::supportsTls()) {
        QTimer::singleShot(0, this, [this] { Finish(DownloadFailure::Network, QStringLiteral("no TLS support")); });
        return;
    }
    Connect();
}

void HttpGet::Connect()
{
    const bool tls = Secure(url_);
    socket_ = TcpSocket::make(tls ? TcpSocket::Security::Tls : TcpSocket::Security::Plain, this);
    if (!socket_) {
        // Said after the call that connects returns, as a failed connect is.
        QTimer::singleShot(0, this, [this] { Finish(DownloadFailure::Network, QStringLiteral("no network library")); });
        return;
    }
    // Bounded before a byte can arrive: once this much waits unread, the socket stops reading and
    // the server is held back by the connection's own flow control.
    socket_->setReadBufferSize(kReadBuffer);
    connect(socket_, &TcpSocket::connected, this, &HttpGet::SendRequest);
    connect(socket_, &TcpSocket::readyRead, this, &HttpGet::Read);
    connect(socket_, &TcpSocket::disconnected, this, &HttpGet::Closed);
    connect(socket_, &TcpSocket::errorOccurred, this, [this](bool peerClosed) {
        // A connection that ends inside a body (closed or reset) cut it short; one that ends
        // before the answer, or whose body runs to its end, is a network failure.
        const bool inBody = stage_ != Stage::Head && stage_ != Stage::UntilClose;
        if (peerClosed || inBody) {
            Closed();
            return;
        }
        const QString why = socket_->errorString();
        Finish(DownloadFailure::Network, why);
    });
    connect(socket_, &TcpSocket::bytesWritten, this, [this](qint64 n) {
        unsent_ -= n;
        if (unsent_ <= 0 && !sent_) {
            sent_ = true;
            if (onSent)
                onSent();
        }
    });
    socket_->connectToHost(url_.host(), quint16(url_.port(tls ? 443 : 80)));
}

void HttpGet::SendRequest()
{
    QByteArray target = url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url_.port() != -1)
        host += ':' + QByteArray::number(url_.port());
    QByteArray r = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    bool agent = false;
    for (const auto& [name, value] : headers_) {
        // A line break in a name or value would make a header line of its own.
        if (name.isEmpty() || name.contains('\r') || name.contains('\n') || value.contains('\r') ||
            value.contains('\n'))
            continue;
        const QByteArray lower = name.toLower();
        if (lower == "host" || lower == "connection")
            continue;
        agent |= lower == "user-agent";
        r += name + ": " + value + "\r\n";
    }
    // What Qt's network access sent when the caller named no agent.
    if (!agent)
        r += "User-Agent: Mozilla/5.0\r\n";
    // One answer a connection: its end then ends a body without a length.
    r += "Connection: close\r\n\r\n";
    unsent_ = r.size();
    socket_->write(r.constData(), r.size());
}

void HttpGet::Read()
{
    QPointer<HttpGet> self(this);
    TcpSocket* const socket = socket_;
    while (self && !finished_ && socket_ == socket && socket->bytesAvailable() > 0) {
        stall_.start();
        const bool bodyBytes = stage_ == Stage::LengthBody || stage_ == Stage::UntilClose || stage_ == Stage::ChunkData;
        if (in_.isEmpty() && bodyBytes) {
            // The body straight from the socket's buffer to the owner, never more than is due.
            const QByteArray piece = socket->read(BodyDue(socket->bytesAvailable()));
            if (!DeliverBody(piece.constData(), piece.size()))
                return;
            continue;
        }
        in_.append(socket->read(kReadBuffer));
        if (!Parse())
            return;
    }
}

bool HttpGet::Parse()
{
    qsizetype at = 0;
    while (!finished_) {
        switch (stage_) {
        case Stage::Head: {
            qsizetype next = 0;
            const qsizetype end = HeadEnd(in_, &next);
            if (end < 0) {
                in_.remove(0, at);
                at = 0;
                if (in_.size() > kMaxHead) {
                    Finish(DownloadFailure::Network, QStringLiteral("the answer's head is too long"));
                    return false;
                }
                return true;
            }
            const QByteArray head = in_.mid(at, end - at);
            in_.remove(0, next);
            headBytes_ += next;
            at = 0;
            if (!TakeHead(head))
                return false;
            break;
        }
        case Stage::LengthBody:
        case Stage::UntilClose:
        case Stage::ChunkData: {
            const qint64 n = BodyDue(in_.size() - at);
            if (!DeliverBody(in_.constData() + at, n))
                return false;
            at += n;
            if (stage_ != Stage::ChunkEnd) {
                in_.remove(0, at);
                return true;
            }
            break;
        }
        case Stage::ChunkSize:
        case Stage::ChunkEnd:
        case Stage::Trailer: {
            const qsizetype nl = in_.indexOf('\n', at);
            if (nl < 0) {
                in_.remove(0, at);
                if (in_.size() > kMaxLine) {
                    Finish(DownloadFailure::Network, QStringLiteral("a chunk line is too long"));
                    return false;
                }
                return true;
            }
            const QByteArray line = Line(in_, at, nl);
            at = nl + 1;
            if (stage_ == Stage::ChunkEnd) {
                if (!line.isEmpty()) {
                    Finish(DownloadFailure::Network, QStringLiteral("a chunk does not end where its size says"));
                    return false;
                }
                stage_ = Stage::ChunkSize;
            } else if (stage_ == Stage::Trailer) {
                if (line.isEmpty()) {
                    Finish(DownloadFailure::None);
                    return false;
                }
            } else {
                const qsizetype extension = line.indexOf(';');
                const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
                bool ok = !digits.isEmpty() && digits.size() <= 15;
                for (char c : digits)
                    ok &= std::isxdigit(static_cast<unsigned char>(c)) != 0;
                if (!ok) {
                    Finish(DownloadFailure::Network, QStringLiteral("a chunk size is not a number"));
                    return false;
                }
                chunkLeft_ = digits.toLongLong(nullptr, 16);
                stage_ = chunkLeft_ == 0 ? Stage::Trailer : Stage::ChunkData;
            }
            break;
        }
        case Stage::Done:
            Finish(DownloadFailure::None);
            return false;
        }
    }
    return false;
}

bool HttpGet::TakeHead(const QByteArray& head)
{
    const auto malformed = [this](const QString& why) {
        Finish(DownloadFailure::Network, QStringLiteral("not an HTTP answer: ") + why);
        return false;
    };
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray statusLine = Line(lines[0], 0, lines[0].size());
    // "HTTP/1.1 200 OK": the version, a space, three digits, then the reason (maybe none).
    if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine[8] != ' ' ||
        (statusLine.size() > 12 && statusLine[12] != ' '))
        return malformed(QStringLiteral("status line"));
    bool ok = false;
    const int status = statusLine.mid(9, 3).toInt(&ok);
    if (!ok || status < 100 || status > 999)
        return malformed(QStringLiteral("status line"));

    qint64 length = -1;
    bool chunked = false;
    QByteArray location;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = Line(lines[i], 0, lines[i].size());
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool number = !value.isEmpty();
            for (char c : value)
                number &= c >= '0' && c <= '9';
            const qint64 n = number && value.size() <= 18 ? value.toLongLong() : -1;
            if (n < 0 || (length >= 0 && n != length))
                return malformed(QStringLiteral("Content-Length"));
            length = n;
        } else if (name == "transfer-encoding") {
            chunked = value.toLower().split(',').last().trimmed() == "chunked";
        } else if (name == "location") {
            location = value;
        }
    }

    if (status >= 100 && status < 200) {
        if (status == 101)
            return malformed(QStringLiteral("a switch of protocol"));
        // An interim answer; the real one follows. Interim answers count toward the cap as a body
        // does, so a server sending nothing else cannot keep the transfer busy until its time-out.
        if (headBytes_ > limits_.maxBytes) {
            Finish(DownloadFailure::TooBig, QStringLiteral("interim answers over the cap: %1 bytes").arg(headBytes_));
            return false;
        }
        return true;
    }
    if (Redirect(status) && !location.isEmpty()) {
        const QUrl next = url_.resolved(QUrl::fromEncoded(location));
        if (!Fetchable(next) || (Secure(url_) && !Secure(next))) {
            Finish(DownloadFailure::Network, QStringLiteral("redirect to %1 not followed").arg(next.toDisplayString()));
            return false;
        }
        if (++redirects_ > kMaxRedirects) {
            Finish(DownloadFailure::Network, QStringLiteral("too many redirects"));
            return false;
        }
        // A fresh connection to the new address; the redirect's own body is not read.
        DropSocket();
        in_.clear();
        url_ = next;
        Connect();
        return false;
    }
    status_ = status;
    announced_ = chunked ? -1 : length;
    if (chunked)
        stage_ = Stage::ChunkSize;
    else if (status == 204 || status == 304 || length == 0)
        stage_ = Stage::Done;
    else if (length > 0)
        stage_ = Stage::LengthBody;
    else
        stage_ = Stage::UntilClose;
    // An announced body over the cap is refused before a byte of it is read.
    if (announced_ > limits_.maxBytes) {
        Finish(DownloadFailure::TooBig);
        return false;
    }
    return true;
}

qint64 HttpGet::BodyDue(qint64 available) const
{
    if (stage_ == Stage::LengthBody)
        return std::min(available, announced_ - received_);
    if (stage_ == Stage::ChunkData)
        return std::min(available, chunkLeft_);
    return available;
}

bool HttpGet::DeliverBody(const char* data, qint64 size)
{
    if (size > 0 && !TakeBody(data, size))
        return false;
    if (stage_ == Stage::LengthBody && received_ == announced_) {
        Finish(DownloadFailure::None);
        return false;
    }
    return true;
}

bool HttpGet::TakeBody(const char* data, qint64 size)
{
    if (received_ + size > limits_.maxBytes) {
        Finish(DownloadFailure::TooBig);
        return false;
    }
    received_ += size;
    if (stage_ == Stage::ChunkData) {
        chunkLeft_ -= size;
        if (chunkLeft_ == 0)
            stage_ = Stage::ChunkEnd;
    }
    // The owner may stop the transfer, or let go of this object, from its callbacks.
    QPointer<HttpGet> self(this);
    if (onChunk && size > 0)
        onChunk(QByteArray(data, size));
    if (self && !finished_ && onProgress)
        onProgress(received_, announced_);
    return self && !finished_;
}

void HttpGet::Closed()
{
    if (finished_ || !socket_)
        return;
    // What came before the end is still to be read.
    QPointer<HttpGet> self(this);
    TcpSocket* const socket = socket_;
    Read();
    if (!self || finished_ || socket_ != socket)
        return;
    switch (stage_) {
    case Stage::UntilClose:
    case Stage::Done:
        Finish(DownloadFailure::None);
        return;
    case Stage::Head:
        Finish(DownloadFailure::Network, in_.isEmpty()
                                             ? QStringLiteral("the server closed the connection without an answer")
                                             : QStringLiteral("the server closed the connection inside its answer"));
        return;
    default:
        Finish(DownloadFailure::CutShort);
        return;
    }
}

void HttpGet::Fail(DownloadFailure failure)
{
    Finish(failure);
}

void HttpGet::Finish(DownloadFailure failure, const QString& error)
{
    if (finished_)
        return;
    finished_ = true;
    failure_ = failure;
    error_ = error;
    // Every failure says what it is, with the bytes taken by then.
    if (error_.isEmpty() && failure == DownloadFailure::CutShort)
        error_ = announced_ >= 0 ? QStringLiteral("body cut short: %1 of %2 bytes").arg(received_).arg(announced_)
                                 : QStringLiteral("body cut short after %1 bytes").arg(received_);
    else if (error_.isEmpty() && failure != DownloadFailure::None)
        error_ = DownloadFailureName(failure) + QStringLiteral(" after %1 bytes").arg(received_);
    stage_ = Stage::Done;
    stall_.stop();
    total_.stop();
    poll_.stop();
    in_.clear();
    DropSocket();
    // Last: the owner may let go of this object from here.
    if (auto done = std::move(onFinished))
        done();
}

void HttpGet::DropSocket()
{
    if (!socket_)
        return;
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
}

}  // namespace ovp
