#pragma once
// The launcher's view: on the left a browser panel with the service's page, on the right the
// picture panel with the thin progress bar, the close and remote-support buttons and, when the
// update could not do something, a line telling the user. 100 ms after it is made it creates
// "OV2.ini" when missing and runs the update (ManifestUpdate); one second after it started the
// program that the manifest names it closes the launcher. GUI thread.
#include <memory>
#include <string>

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

#include "launcher/ManifestUpdate.h"
#include "platform/window/WidgetWindow.h"

namespace ovp {
class HtmlView;
}
namespace ov {
class CBitButton;
}

namespace ov2run {

class COV2RunApp;

class CChildView final : public ovp::WidgetWindow {
public:
    static constexpr int kWidth = 780;
    static constexpr int kHeight = 420;
    enum : int { kCloseButton = 106, kRemoteSupportButton = 107, kBrowser = 108 };
    enum : unsigned { kCloseTimer = 1015, kSettingsTimer = 1016, kShownTimer = 1017 };

    CChildView(COV2RunApp& app, ovp::WidgetWindow& frame);
    ~CChildView() override;

    // The whole update and start for one manifest address; the update's outcome.
    const ManifestUpdate& ApplyUpdateManifest(const QUrl& manifestUrl);
    // Draws the progress bar now, with the update's counters.
    void DrawProgress(int done, int total);

    ovp::HtmlView* Browser() const { return browser_; }
    const QString& Notice() const { return notice_; }
    int ProgressWidth() const;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void OnSettingsTimer();
    void UpdateOnceShown();
    void CloseLauncher();

    COV2RunApp& app_;
    ovp::WidgetWindow& frame_;
    QFont font_;
    QPixmap panel_;
    const QRect browserRect_{QPoint(3, 3), QPoint(499, 416)};
    const QRect panelRect_{QPoint(500, 3), QPoint(776, 416)};
    const QRect progressRect_{QPoint(520, 223), QPoint(759, 225)};
    const QRect noticeRect_{QPoint(515, 270), QPoint(765, 355)};
    ovp::HtmlView* browser_ = nullptr;
    ov::CBitButton* close_ = nullptr;
    ov::CBitButton* remoteSupport_ = nullptr;
    std::unique_ptr<ManifestUpdate> update_;
    int shownChecks_ = 0;
    int done_ = 0;
    int total_ = 0;
    QString notice_;
};

}  // namespace ov2run
