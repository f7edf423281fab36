#pragma once
// What the program does when a page of an allowed origin calls a command of window.external
// (the HTML dialog runs its packet commands here). Called on the GUI thread, one call at a time;
// the bridge borrows the handler, which outlives the view.
#include <map>

#include <QString>
#include <QStringList>

namespace ovp {

// What the page's window.external holds.
struct HtmlBridgeConfig {
    QStringList allowedOrigins;  // e.g. BundledPageScheme::origin(), "https://news.example.com"
    // external.NAME(args...) reaches HtmlBridgeHandler::call with the arguments as text; it
    // returns a promise of the handler's answer (callers that want none ignore it).
    QStringList commands;
    // external.NAME() answers this text at once (a snapshot taken when the page loads).
    std::map<QString, QString> values;
    // external.NAME(key) answers table[key] at once, the empty text for an unknown key.
    std::map<QString, std::map<QString, QString>> lookups;
};

class HtmlBridgeHandler {
public:
    virtual ~HtmlBridgeHandler() = default;
    // The arguments arrive as text; the result is the answer the page's promise resolves with.
    virtual QString call(const QString& method, const QStringList& args) = 0;
};

}  // namespace ovp
