// The HTML library's side of ovp::HtmlPanel: the panels it makes hold an HtmlView, and the program
// reaches them through the two functions below, which it looks up when it loads this library.
#include <QResizeEvent>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include "platform/html/BundledPageScheme.h"
#include "platform/html/HtmlView.h"
#include "platform/shell/HtmlPanel.h"

namespace ovp {
namespace {

class PanelView final : public HtmlPanel {
public:
    PanelView(Kind kind, QWidget* parent)
        : HtmlPanel(parent),
          view_(new HtmlView(kind == Kind::Dialog ? HtmlView::Kind::Dialog : HtmlView::Kind::BrowserPanel, this))
    {
        QObject::connect(view_, &QWebEngineView::loadFinished, this, &HtmlPanel::loadFinished);
        // A load that another one replaced is stopped, not failed.
        QObject::connect(view_->page(), &QWebEnginePage::loadingChanged, this,
                         [this](const QWebEngineLoadingInfo& info) {
                             if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                                 emit loadFailed(info.url());
                         });
    }

    void enableBridge(HtmlBridgeConfig config, HtmlBridgeHandler& handler) override
    {
        view_->enableBridge(std::move(config), handler);
    }
    void callScript(const QString& function, const QString& argument) override
    {
        view_->callScript(function, argument);
    }
    void restrictToOrigin(const QString& origin) override { view_->restrictToOrigin(origin); }
    void setSilent(bool silent) override { view_->setSilent(silent); }
    bool isSilent() const override { return view_->isSilent(); }
    int silencedScriptErrors() const override { return view_->silencedScriptErrors(); }
    void load(const QUrl& url) override { view_->load(url); }
    void setHtml(const QString& html) override { view_->setHtml(html); }
    QUrl url() const override { return view_->url(); }
    QWidget* view() const override { return view_; }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        view_->setGeometry(QRect(QPoint(0, 0), e->size()));
        HtmlPanel::resizeEvent(e);
    }

private:
    HtmlView* view_;
};

}  // namespace
}  // namespace ovp

namespace {

// The program loads this library after its application object exists: the page scheme and the
// pages' composing are set here, before the first web engine object.
void PrepareFirstView()
{
    ovp::BundledPageScheme::registerScheme();
    ovp::HtmlView::composeInSoftware();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ovp::HtmlPanel* ovhtml_make_panel(int kind, QWidget* parent)
{
    PrepareFirstView();
    return new ovp::PanelView(ovp::HtmlPanel::Kind(kind), parent);
}

extern "C" __attribute__((visibility("default"))) void ovhtml_serve_pages(const QString& root)
{
    PrepareFirstView();
    ovp::BundledPageScheme::install(root);
}
