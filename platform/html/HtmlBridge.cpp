/*
 * Builds the script that gives an allowed page its window.external, and answers the calls that
 * come back from it. pageScript() fills the shim with the configuration and the channel client.
 * Values and lookups are then answered inside the page, while a command travels as an id, a name
 * and text arguments to invoke(). That checks origin and command again, runs the handler and emits
 * answered with the same id, by which the shim finds the promise to resolve.
 */
#include "platform/html/HtmlBridge.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>

#include "platform/html/WebOrigin.h"
#include "platform/log/Log.h"

namespace ovp {
namespace {

// The page side. It runs in the page's main world before the page's own scripts, so the page
// cannot have changed location or the globals it reads. The channel client is kept inside the
// closure; the page sees only window.external.
constexpr const char* kShim = R"JS(
(function () {
  "use strict";
  const config = %1;
  if (window.top !== window || config.origins.indexOf(window.location.origin) < 0) return;
%2
  let bridge = null;
  let nextId = 1;
  const queued = [];
  const waiting = new Map();
  function send(call) { bridge.invoke(call.id, call.method, call.args); }
  function connect() {
    if (!(window.qt && window.qt.webChannelTransport)) return false;
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      bridge = channel.objects.ovBridge;
      bridge.answered.connect(function (id, answer) {
        const resolve = waiting.get(id);
        if (resolve) { waiting.delete(id); resolve(answer); }
      });
      queued.splice(0).forEach(send);
    });
    return true;
  }
  if (!connect()) document.addEventListener("DOMContentLoaded", connect, { once: true });

  const external = {};
  config.commands.forEach(function (name) {
    external[name] = function () {
      const args = Array.prototype.map.call(arguments, String);
      return new Promise(function (resolve) {
        const call = { id: nextId++, method: name, args: args };
        waiting.set(call.id, resolve);
        if (bridge) send(call); else queued.push(call);
      });
    };
  });
  Object.keys(config.values).forEach(function (name) {
    const text = config.values[name];
    external[name] = function () { return text; };
  });
  Object.keys(config.lookups).forEach(function (name) {
    const table = config.lookups[name];
    external[name] = function (key) {
      key = String(key);
      return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : "";
    };
  });
  Object.freeze(external);
  try {
    Object.defineProperty(window, "external", { value: external, writable: false, configurable: false });
  } catch (e) {
    window.external = external;
  }
})();
)JS";

QString ChannelClientSource()
{
    QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!f.open(QIODevice::ReadOnly)) {
        // A missing resource is reported but not fatal: the empty text then takes the client's
        // place in the shim.
        log::kPlatform.warn("qwebchannel.js not found among the Qt resources: HTML pages get no bridge");
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

}  // namespace

HtmlBridge::HtmlBridge(QWebEnginePage& page, HtmlBridgeHandler& handler, HtmlBridgeConfig config, QObject* parent)
    : QObject(parent), page_(page), handler_(handler), config_(std::move(config))
{}

// One arg() call fills both placeholders in a single pass. Chained calls would also replace a %2
// that happened to stand in a configured text.
QString HtmlBridge::pageScript() const
{
    // The four keys set below are the ones the shim reads from config, so a rename has to be made
    // on both sides.
    QJsonObject json;
    json[QStringLiteral("origins")] = QJsonArray::fromStringList(config_.allowedOrigins);
    json[QStringLiteral("commands")] = QJsonArray::fromStringList(config_.commands);
    QJsonObject values;
    for (const auto& [name, text] : config_.values)
        values[name] = text;
    json[QStringLiteral("values")] = values;
    QJsonObject lookups;
    // A table named "find" that maps "a" to "1" makes external.find("a") return "1" and
    // external.find("b") the empty text.
    for (const auto& [name, table] : config_.lookups) {
        QJsonObject t;
        for (const auto& [key, text] : table)
            t[key] = text;
        lookups[name] = t;
    }
    json[QStringLiteral("lookups")] = lookups;
    // JSON text is a valid script expression, so the program's texts go in as data, never code.
    return QString::fromLatin1(kShim).arg(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)),
                                          ChannelClientSource());
}

// A refused call emits refused but never answered, so its promise in the page stays pending.
void HtmlBridge::invoke(int callId, const QString& method, const QStringList& args)
{
    const QString origin = WebOrigin(page_.url());
    // The empty origin is tested on its own, so a file: or data: page is refused whatever the list
    // holds.
    if (origin.isEmpty() || !config_.allowedOrigins.contains(origin) || !config_.commands.contains(method)) {
        refusals_.warn("", "HTML bridge: call of \"%s\" from \"%s\" refused", qUtf8Printable(method),
                       qUtf8Printable(origin));
        emit refused(origin, method);
        return;
    }
    // The handler runs to its end on this thread before the answer goes out.
    const QString answer = handler_.call(method, args);
    emit answered(callId, answer);
}

}  // namespace ovp
