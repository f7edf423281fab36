#pragma once
// The launcher's view: on the left a browser panel with the service's page, on the right the
// picture panel with the thin progress bar, the close and remote-support buttons and the message
// area (wrapped, scrolling when it holds more than it shows). 100 ms after it is made it creates
// "OV2.ini" when missing and runs the update (ManifestUpdate) on a thread of its own, so the
// window keeps answering: the close button, Esc and the window's closing close the window at once
// and stop a download on its way. The browser panel goes before the program that the manifest
// names starts; one second after that start the launcher closes, unless the update told the user
// of a failure: that stays until the user closes it. When the user-interface program runs already,
// the launcher asks it to the front and closes at once, having fetched and started nothing.
// GUI thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QFont>
#include <QPixmap>
#include <QPlainTextEdit>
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
    static constexpr ovp::UINT kUmUpdateSteps = ovp::WM_USER + 1;  // the update's thread handed steps over

    CChildView(COV2RunApp& app, ovp::WidgetWindow& frame);
    ~CChildView() override;

    // Starts the whole update and start for one manifest address on the update's thread.
    void ApplyUpdateManifest(const QUrl& manifestUrl);
    // Whether an update runs; the last update's outcome once none runs.
    bool Updating() const { return worker_.joinable(); }
    const ManifestUpdate* LastUpdate() const { return Updating() ? nullptr : update_.get(); }
    // Closes the launcher's window; an update on its way stops with it.
    void CloseLauncher();
    // Stops the update and waits for its thread at most `within`; false when it still runs.
    bool StopUpdate(std::chrono::milliseconds within);
    // Draws the progress bar now, with the update's counters.
    void DrawProgress(int done, int total);

    // The browser panel; none once a program was started.
    ovp::HtmlView* Browser() const { return browser_; }
    // Every message told, one a line, as the message area shows them.
    const QString& Notice() const { return notice_; }
    QPlainTextEdit* NoticeArea() const { return notices_; }
    int ProgressWidth() const;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void OnSettingsTimer();
    void UpdateOnceShown();
    void UpdateEnded();
    void StopUpdate();
    void CloseBrowser();
    void AddNotice(const QString& text);
    // Runs step on this window's thread, in the order handed; any thread.
    void HandOver(std::function<void()> step);
    void RunHandedSteps();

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
    QPlainTextEdit* notices_ = nullptr;
    std::unique_ptr<ManifestUpdate> update_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::mutex workerDoneLock_;
    std::condition_variable workerDoneCv_;
    bool workerDone_ = false;  // the update's thread has nothing left to do but end
    std::mutex handedLock_;
    std::vector<std::function<void()>> handed_;  // steps the update's thread handed over, not run yet
    bool closeAfterUpdate_ = false;
    int startedPrograms_ = 0;
    double fraction_ = 0;  // of the record whose archive is on its way
    int shownChecks_ = 0;
    int done_ = 0;
    int total_ = 0;
    QString notice_;
};

}  // namespace ov2run
