// The network library's side of ovp::RunHttpTransfer: the transfer on libcurl. The platform
// library looks ovnet_http_transfer up when it loads this one.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/net/HttpTransfer.h"

namespace ovp {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl's own set-up, once for the process before its first transfer.
void InitOnce()
{
    // The static's initialiser runs once even when two threads begin their first transfers
    // together; the later one waits for it.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

bool StartsWithNoCase(const char* data, std::size_t size, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return size >= n && ::strncasecmp(data, prefix, n) == 0;
}

// Strips blanks and the line end: " 42\r\n" gives "42", and a bare "\r\n" gives an empty string,
// which is how Header() knows that a head is complete.
std::string Trimmed(const char* data, std::size_t size)
{
    std::size_t b = 0, e = size;
    while (b < e && (data[b] == ' ' || data[b] == '\t'))
        ++b;
    while (e > b && (data[e - 1] == ' ' || data[e - 1] == '\t' || data[e - 1] == '\r' || data[e - 1] == '\n'))
        --e;
    return std::string(data + b, e - b);
}

bool Redirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What the libcurl callbacks and the loop in Transfer() share. The callbacks run inside the loop's
// own libcurl calls, on the same thread, so nothing here needs a lock.
struct Run {
    explicit Run(HttpTransfer& transfer) : t(transfer) {}
    HttpTransfer& t;
    CURL* easy = nullptr;
    Clock::time_point lastByte = Clock::now();
    qint64 headBytes = 0;  // of every head, interim answers' included
    // The head on its way: its length and whether it is chunked or redirects.
    qint64 length = -1;
    bool chunked = false;
    bool location = false;
    bool finalHead = false;
    bool paused = false;
    bool sent = false;
    DownloadFailure own = DownloadFailure::None;  // a stop of ours
    QString ownError;

    // Keeps the first reason only. It does not end anything itself: a callback also returns a
    // short count, and the loop leaves once `own` is set.
    void Stop(DownloadFailure failure, QString why = {})
    {
        if (own == DownloadFailure::None) {
            own = failure;
            ownError = std::move(why);
        }
    }

    // Once: the request has gone out (an answer's first byte says so at the latest).
    void Sent()
    {
        if (sent)
            return;
        sent = true;
        if (t.onSent)
            t.onSent();
    }

    // Called by libcurl for one head line at a time, the closing blank line included. Fields are
    // gathered line by line and judged at the blank line, when the status and all of them are
    // known. Returning anything but `size` makes libcurl abort the transfer.
    std::size_t Header(const char* data, std::size_t size)
    {
        Sent();
        lastByte = Clock::now();
        headBytes += qint64(size);
        if (StartsWithNoCase(data, size, "HTTP/")) {
            // Each status line opens a new head, so a length or location from an interim answer or
            // a redirect does not leak into the next one. headBytes is left alone, as it adds up
            // over all heads.
            length = -1;
            chunked = location = false;
        } else if (StartsWithNoCase(data, size, "content-length:")) {
            const std::string v = Trimmed(data + 15, size - 15);
            // Digits only, and at most 18 of them: every such number fits in 64 bits, so stoll
            // cannot throw. "1234" gives 1234, while "-5", "12, 12" or an empty value give -1, no
            // announced length.
            length = !v.empty() && v.size() <= 18 && v.find_first_not_of("0123456789") == std::string::npos
                         ? std::stoll(v)
                         : -1;
        } else if (StartsWithNoCase(data, size, "transfer-encoding:")) {
            std::string v = Trimmed(data + 18, size - 18);
            std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            // Only the last coding counts: "gzip, chunked" has 13 characters and matches from
            // position 6, while "chunked, gzip" does not match.
            chunked = v.size() >= 7 && v.compare(v.size() - 7, 7, "chunked") == 0;
        } else if (StartsWithNoCase(data, size, "location:")) {
            location = !Trimmed(data + 9, size - 9).empty();
        } else if (Trimmed(data, size).empty()) {
            // The head is whole.
            long code = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
            if (code >= 100 && code < 200) {
                // An interim answer; the real one follows. They count toward the cap as a body
                // does, so a server sending nothing else cannot keep the transfer busy.
                if (headBytes > t.limits.maxBytes) {
                    Stop(DownloadFailure::TooBig,
                         QStringLiteral("interim answers over the cap: %1 bytes").arg(headBytes));
                    return 0;
                }
                return size;
            }
            // A redirect status without a Location leads nowhere, so it falls through and is
            // reported as the final answer.
            if (Redirect(code) && location) {
                // Followed by libcurl within its bounds; never from https down to plain http,
                // wherever the chain began.
                const char* at = nullptr;
                const char* next = nullptr;
                curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &at);
                curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &next);
                if (at && next && StartsWithNoCase(at, std::strlen(at), "https:") &&
                    !StartsWithNoCase(next, std::strlen(next), "https:")) {
                    Stop(DownloadFailure::Network,
                         QStringLiteral("redirect to %1 not followed").arg(QString::fromUtf8(next)));
                    return 0;
                }
                return size;
            }
            finalHead = true;
            t.status = int(code);
            // A chunked body's size is known only at its end, so a Content-Length sent beside it
            // is not believed.
            t.announced = chunked ? -1 : length;
            // An announced body over the cap is refused before a byte of it is read.
            if (t.announced > t.limits.maxBytes) {
                Stop(DownloadFailure::TooBig);
                return 0;
            }
            if (t.onHead)
                t.onHead(t.status, t.announced);
        }
        return size;
    }

    std::size_t Body(const char* data, std::size_t size)
    {
        lastByte = Clock::now();
        // A piece that would cross the cap is refused whole. With a cap of 100 and 90 received, 10
        // more bytes pass, while 11 end the transfer with received still at 90.
        if (t.received + qint64(size) > t.limits.maxBytes) {
            Stop(DownloadFailure::TooBig);
            return 0;
        }
        if (t.held && t.held()) {
            paused = true;
            return CURL_WRITEFUNC_PAUSE;  // libcurl keeps these bytes and hands them over again
        }
        // Counted only after the hold check: the bytes of a paused call come again and would
        // otherwise count twice.
        t.received += qint64(size);
        if (t.onBody && !t.onBody(data, qint64(size))) {
            // The taker's refusal carries no reason, so stopped() is asked for it. If that has
            // none either, the next lines settle on Cancelled, so a refused body never passes for
            // a whole answer.
            Stop(t.stopped ? t.stopped() : DownloadFailure::Cancelled);
            if (own == DownloadFailure::None)
                Stop(DownloadFailure::Cancelled);
            return 0;
        }
        return size;
    }
};

std::size_t OnHeader(char* data, std::size_t size, std::size_t n, void* run)
{
    return static_cast<Run*>(run)->Header(data, size * n);
}

std::size_t OnBody(char* data, std::size_t size, std::size_t n, void* run)
{
    return static_cast<Run*>(run)->Body(data, size * n);
}

bool HasLineBreak(const std::string& s)
{
    return s.find_first_of("\r\n") != std::string::npos;
}

// The error buffer has the more exact text, but libcurl does not fill it for every error; an empty
// one gives way to the code's general description.
QString Describe(CURLcode code, const char* detail)
{
    return QString::fromUtf8(*detail ? detail : curl_easy_strerror(code));
}

// Drives one easy handle through a multi handle instead of a single blocking call, so that between
// steps the loop can look at the stop hook, the hold and both clocks. The outcome is sorted out
// after the loop, once every libcurl object has been released.
void Transfer(HttpTransfer& t)
{
    InitOnce();
    Run run(t);
    run.easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!run.easy || !multi) {
        t.failure = DownloadFailure::Network;
        t.error = QStringLiteral("no HTTP client");
        // Both clean-up calls accept null, so it does not matter which of the two handles could
        // not be made.
        curl_easy_cleanup(run.easy);
        curl_multi_cleanup(multi);
        return;
    }
    CURL* e = run.easy;
    char detail[CURL_ERROR_SIZE] = {};
    const bool secure = StartsWithNoCase(t.url.data(), t.url.size(), "https:");
    curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, detail);
    // Keeps libcurl from using signals for its timeouts; they belong to the whole process, and
    // transfers may run on several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(HttpTransfer::kMaxRedirects));
    // Never down from https to plain http.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    // Straight to the server, as before: no proxy taken from the environment.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    if (!t.trustedCertificates.empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, t.trustedCertificates.c_str());
    // Lets libcurl itself refuse a Content-Length over the cap, possibly before Header() has seen
    // the end of that head. The CURLE_FILESIZE_EXCEEDED branch below deals with that case.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.limits.maxBytes));
    // libcurl's own clocks back ours up (which the loop below keeps to the millisecond).
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(t.limits.total.count()) + 1000);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Whole seconds, rounded so that they end after our own stall clock: 800 ms gives 1 s, 1500 ms
    // gives 2 s and 2000 ms gives 3 s.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(std::max<long long>(1, t.limits.stall.count() / 1000 + 1)));
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, long(HttpTransfer::kPiece));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &run);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &run);
    curl_slist* headers = nullptr;
    bool agent = false;
    for (const auto& [name, value] : t.headers) {
        // A line break would let one entry add further lines to the request, and a colon in the
        // name would move the border between name and value. Such entries are skipped and the rest
        // still go out.
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos)
            continue;
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // These two are left to libcurl, which writes Host to match the address it is asking.
        if (lower == "host" || lower == "connection")
            continue;
        agent |= lower == "user-agent";
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    // What Qt's network access sent when the caller named no agent.
    if (!agent)
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Mozilla/5.0");
    // libcurl keeps only the pointer to this list, so it is freed after the handle has been
    // cleaned up.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    curl_multi_add_handle(multi, e);

    const Clock::time_point start = Clock::now();
    run.lastByte = start;
    int running = 1;
    for (;;) {
        // The hold is asked about again on each turn, as nothing else tells the loop that the
        // taker has caught up.
        if (run.paused && !(t.held && t.held())) {
            run.paused = false;
            // Both fields are set before the resume, since curl_easy_pause may call Body() at once
            // with the kept bytes. Clearing `paused` afterwards would wipe out a new pause, and
            // the old lastByte would count the hold as a stall.
            run.lastByte = Clock::now();
            curl_easy_pause(e, CURLPAUSE_CONT);
        }
        curl_multi_perform(multi, &running);
        if (!running || run.own != DownloadFailure::None)
            break;
        // This time stays 0 until the connection, with any TLS handshake, is ready and the request
        // is about to go out.
        if (curl_off_t at = 0;
            !run.sent && curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &at) == CURLE_OK && at > 0)
            run.Sent();
        if (const DownloadFailure f = t.stopped ? t.stopped() : DownloadFailure::None; f != DownloadFailure::None) {
            run.Stop(f);
            break;
        }
        const Clock::time_point now = Clock::now();
        if (!run.paused && now - run.lastByte > t.limits.stall) {
            run.Stop(DownloadFailure::Stalled);
            break;
        }
        if (now - start > t.limits.total) {
            run.Stop(DownloadFailure::TimedOut);
            break;
        }
        // Wakes early for socket activity. Otherwise 20 ms bounds how late a stop or a limit is
        // noticed, and 5 ms while paused, because the end of a hold shows on no socket.
        curl_multi_poll(multi, nullptr, 0, run.paused ? 5 : 20, nullptr);
    }
    CURLcode code = CURLE_OK;
    int left = 0;
    // There is a message only if libcurl ended the transfer itself; after a stop from the loop
    // `code` stays CURLE_OK. It has to be read before the handle is removed, which drops it.
    while (CURLMsg* m = curl_multi_info_read(multi, &left))
        if (m->msg == CURLMSG_DONE && m->easy_handle == e)
            code = m->data.result;
    long lastStatus = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &lastStatus);
    curl_multi_remove_handle(multi, e);
    curl_easy_cleanup(e);
    curl_multi_cleanup(multi);
    curl_slist_free_all(headers);

    // Our own reason comes first: a callback's refusal reaches libcurl as a mere write error, and
    // a stop by the loop leaves CURLE_OK, which would look like success.
    if (run.own != DownloadFailure::None) {
        t.failure = run.own;
        t.error = run.ownError;
    } else if (code == CURLE_OK) {
        t.failure = DownloadFailure::None;
    } else if (code == CURLE_FILESIZE_EXCEEDED) {
        // Refused at the head's Content-Length, before its end: the status line had come.
        t.status = int(lastStatus);
        t.failure = DownloadFailure::TooBig;
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        // libcurl reports its whole-time and low-speed clocks with this same code.
        t.failure = DownloadFailure::TimedOut;
    } else if (run.finalHead && (code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR)) {
        // Only once the final head has arrived. The same errors before it mean that there was no
        // answer, and fall to Network below.
        t.failure = DownloadFailure::CutShort;
    } else {
        t.failure = DownloadFailure::Network;
        t.error = Describe(code, detail);
    }
    // Every failure says what it is, with the bytes taken by then.
    if (t.error.isEmpty() && t.failure == DownloadFailure::CutShort)
        t.error = t.announced >= 0 ? QStringLiteral("body cut short: %1 of %2 bytes").arg(t.received).arg(t.announced)
                                   : QStringLiteral("body cut short after %1 bytes").arg(t.received);
    else if (t.error.isEmpty() && t.failure != DownloadFailure::None)
        t.error = DownloadFailureName(t.failure) + QStringLiteral(" after %1 bytes").arg(t.received);
}

}  // namespace
}  // namespace ovp

// C linkage keeps the name unmangled and the visibility exports it, so that the lookup by the text
// "ovnet_http_transfer" finds it.
extern "C" __attribute__((visibility("default"))) void ovnet_http_transfer(ovp::HttpTransfer* transfer)
{
    ovp::Transfer(*transfer);
}
