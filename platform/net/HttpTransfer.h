#pragma once
// One HTTP GET (http or https), run to its end on the calling thread on libcurl, held to its
// DownloadLimits: a body over the cap (announced or received) ends it, and so do interim answers
// that add up past the cap; no byte for the stall time, or the whole time, ends it; it follows at
// most kMaxRedirects redirects, never from https to http. libcurl lives in the network library
// that the platform library loads from beside itself on the first transfer (libovnet.so), so it
// is not mapped at a program's start. Any thread; the hooks run on the calling thread.
#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QtGlobal>

#include "platform/net/DownloadLimits.h"

namespace ovp {

struct HttpTransfer {
    static constexpr int kMaxRedirects = 10;
    // The largest piece of body handed over at once.
    static constexpr qint64 kPiece = 64 * 1024;

    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // with a CR or LF: left out
    DownloadLimits limits;
    // A PEM file of the certificates https servers are checked against (empty: the system's).
    std::string trustedCertificates;

    // Once, when the request has gone out.
    std::function<void()> onSent;
    // The final answer's status and announced length (-1 when none), before its body.
    std::function<void(int status, qint64 announced)> onHead;
    // A piece of the final answer's body; false ends the transfer with stopped()'s failure.
    std::function<bool(const char* data, qint64 size)> onBody;
    // True while the taker of the body is busy: nothing more is read meanwhile (the server is
    // held back by the connection's flow control) and the stall clock waits.
    std::function<bool()> held;
    // Asked every few milliseconds: a failure other than None ends the transfer with it.
    std::function<DownloadFailure()> stopped;

    // The outcome. None: a whole answer arrived, whatever its status. Network: no answer, or
    // not a readable one. CutShort: the connection ended inside the body.
    DownloadFailure failure = DownloadFailure::None;
    QString error;   // empty when none failed
    int status = 0;  // of the final answer, 0 until its head arrived
    qint64 announced = -1;
    qint64 received = 0;
};

// Runs the transfer to its end. Without the network library, or for an address that is not
// http or https: a Network failure.
void RunHttpTransfer(HttpTransfer& transfer);
// Every transfer from now on checks https servers against these certificates only (empty: the
// system's again); for tests with a server certificate of their own.
void SetTrustedCertificatesForTesting(const std::string& pemFile);

}  // namespace ovp
