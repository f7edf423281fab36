#pragma once
// The origin of a web address (scheme, host and port), written as a page's script sees it in
// location.origin: "https://host" for the scheme's own port, "http://127.0.0.1:8080" otherwise,
// "ovres://app" for the bundled pages. Addresses without an origin of their own (file:, data:,
// about:) give the empty text, which no allowed-origin list may contain.
#include <QString>
#include <QUrl>

namespace ovp {

QString WebOrigin(const QUrl& url);

}  // namespace ovp
