#pragma once
// What the program does when a page of an allowed origin calls a command of window.external
// (the HTML dialog runs its packet commands here). Called on the GUI thread, one call at a time;
// the bridge borrows the handler, which outlives the view.
#include <QString>
#include <QStringList>

namespace ovp {

class HtmlBridgeHandler {
public:
    virtual ~HtmlBridgeHandler() = default;
    // The arguments arrive as text; the result is the answer the page's promise resolves with.
    virtual QString call(const QString& method, const QStringList& args) = 0;
};

}  // namespace ovp
