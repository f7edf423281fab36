#pragma once
// The page-to-program bridge of an HTML view: the object "window.external" that the product's
// HTML dialog pages call. It answers only the main frame of a page whose origin is in the allowed
// list: other pages get no window.external of ours, and a call that reaches the program from
// another origin anyway (through the raw channel) is dropped without an answer. The origin is
// checked again on every call, against the page the view shows at that moment.
// GUI thread; the HtmlView that owns the bridge owns its channel.
#include <map>

#include <QObject>
#include <QStringList>

#include "platform/html/HtmlBridgeHandler.h"
#include "platform/os/RateLimitedLog.h"

class QWebEnginePage;

namespace ovp {

class HtmlBridge final : public QObject {
    Q_OBJECT
public:
    // The bridge borrows page and handler; both outlive it.
    HtmlBridge(QWebEnginePage& page, HtmlBridgeHandler& handler, HtmlBridgeConfig config, QObject* parent = nullptr);

    const HtmlBridgeConfig& config() const { return config_; }
    // The script that builds window.external on allowed pages (injected at document creation).
    QString pageScript() const;

    // Called by the page over the web channel.
    Q_INVOKABLE void invoke(int callId, const QString& method, const QStringList& args);

signals:
    void answered(int callId, const QString& answer);
    // A call that was dropped: its page's origin (or the method) is not allowed.
    void refused(const QString& origin, const QString& method);

private:
    QWebEnginePage& page_;
    HtmlBridgeHandler& handler_;
    HtmlBridgeConfig config_;
    RateLimitedLog refusals_;  // a page can call as often as it likes
};

}  // namespace ovp
