#pragma once
// The product's own HTML pages and scripts (those of its HTML dialogs) are served under the
// scheme "ovres" as "ovres://app/<path>", from one root: a Qt resource folder (":/html") or a
// directory. A path that leaves the root, or any host but "app", is refused. registerScheme()
// must run before the first web engine object is made (HtmlView::prepareApplication does it
// before the QApplication, the library's panel factory before its first view); install() then
// puts the handler on a profile, on the GUI thread.
#include <QString>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace ovp {

class BundledPageScheme final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    static constexpr const char* kScheme = "ovres";
    static constexpr const char* kHost = "app";

    static void registerScheme();
    // The origin of every bundled page, for allowed-origin lists.
    static QString origin();
    // The address of a bundled file, e.g. url("341.html").
    static QUrl url(const QString& path);
    // Serves root on the profile (the default profile when null); the profile owns the handler.
    static void install(const QString& root, QWebEngineProfile* profile = nullptr);

    explicit BundledPageScheme(QString root, QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QString root_;
};

}  // namespace ovp
