#pragma once
// A web view for the product's HTML dialogs and the launcher's browser panel, on Qt WebEngine.
// A dialog view may carry a bridge (window.external) that answers only pages of its allowed
// origins; a browser panel shows remote pages with no bridge and no context menu.
// GUI thread. prepareApplication() must run before the QApplication is created, and
// HtmlPanel::applicationMade() right after it; a view keeps the page it made (the bridge is tied
// to it), so callers do not replace it with setPage.
#include <QWebEngineView>

#include "platform/html/HtmlBridge.h"

class QWebChannel;

namespace ovp {

class HtmlView final : public QWebEngineView {
    Q_OBJECT
public:
    enum class Kind { Dialog, BrowserPanel };

    // Registers the bundled-page scheme and composes the pages in software (drawn on any display,
    // a virtual one or one without OpenGL included), as WebEngine needs before the application
    // object exists, and keeps OpenGL out of the program (HtmlPanel::prepareApplication).
    static void prepareApplication();
    // Only the pages' composing in software: before the first view, in a program that loads the
    // web engine after its application object exists.
    static void composeInSoftware();

    explicit HtmlView(Kind kind, QWidget* parent = nullptr);
    ~HtmlView() override;

    // Gives the pages window.external (dialogs only; before the first load). handler is borrowed
    // and must outlive the view. Returns the bridge, or nullptr for a browser panel.
    HtmlBridge* enableBridge(HtmlBridgeConfig config, HtmlBridgeHandler& handler);
    HtmlBridge* bridge() const { return bridge_; }

    // Calls the page's global function name with one text argument, if the page has it; the
    // outcome is ignored, as the system ignores a page that is not ready.
    void callScript(const QString& function, const QString& argument);

    // A browser panel then shows pages of that origin only (WebOrigin form): navigations and
    // frames elsewhere are refused. Before the first load.
    void restrictToOrigin(const QString& origin);

    // A dialog view's page reports each script error on the program's error output with its
    // source and line; silent, it only counts them. Other console lines are not reported.
    void setSilent(bool silent);
    bool isSilent() const;
    int silencedScriptErrors() const;

private:
    class Page;
    Page* page_ = nullptr;
    Kind kind_;
    QWebChannel* channel_ = nullptr;
    HtmlBridge* bridge_ = nullptr;
};

}  // namespace ovp
