#include "launcher/CChildView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStandardPaths>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

#include "common/ui/CBitButton.h"
#include "common/ui/ControlMessages.h"
#include "launcher/COV2RunApp.h"
#include "launcher/LauncherResources.h"
#include "launcher/LauncherTexts.h"
#include "platform/html/HtmlView.h"
#include "platform/html/WebOrigin.h"
#include "platform/process/ProcessControl.h"
#include "platform/shell/UrlOpener.h"
#include "platform/window/Messages.h"

namespace ov2run {
namespace fs = std::filesystem;

CChildView::CChildView(COV2RunApp& app, ovp::WidgetWindow& frame)
    : WidgetWindow("", "", &frame), app_(app), frame_(frame), font_(QStringLiteral("굴림"))
{
    font_.setPointSize(9);
    setFont(font_);
    setFocusPolicy(Qt::StrongFocus);
    panel_ = LauncherResources().Bitmap(315);

    // The service's page, without a bridge to the program, only from the configured origin, and
    // silent about its script errors.
    browser_ = new ovp::HtmlView(ovp::HtmlView::Kind::BrowserPanel, this);
    browser_->setGeometry(browserRect_);
    browser_->setSilent(true);
    const QUrl page = app_.BrowserPage();
    browser_->restrictToOrigin(ovp::WebOrigin(page));
    browser_->setUrl(page);

    close_ = new ov::CBitButton(this, handle(), kCloseButton, &LauncherResources());
    close_->handCursor = true;
    close_->LoadFaceBitmap(321);
    close_->move(684, 245);
    remoteSupport_ = new ov::CBitButton(this, handle(), kRemoteSupportButton, &LauncherResources());
    remoteSupport_->handCursor = true;
    remoteSupport_->LoadFaceBitmap(323);
    remoteSupport_->move(694, 363);
    remoteSupport_->setToolTip(QString::fromStdU16String(std::u16string(text::kRemoteSupport)));

    // Esc anywhere in the window, the browser panel included, closes the launcher.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    QObject::connect(esc, &QShortcut::activated, [this] { CloseLauncher(); });

    SetTimer(kSettingsTimer, 100);
}

CChildView::~CChildView() = default;

ovp::LRESULT CChildView::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ovp::WM_TIMER && wParam == kSettingsTimer) {
        KillTimer(kSettingsTimer);
        OnSettingsTimer();
        return 0;
    }
    if (msg == ovp::WM_TIMER && wParam == kShownTimer) {
        UpdateOnceShown();
        return 0;
    }
    if (msg == ovp::WM_TIMER && wParam == kCloseTimer) {
        KillTimer(kCloseTimer);
        CloseLauncher();
        return 0;
    }
    if (msg == ov::WM_COMMAND && (wParam & 0xFFFF) == kCloseButton) {
        CloseLauncher();
        return 0;
    }
    if (msg == ov::WM_COMMAND && (wParam & 0xFFFF) == kRemoteSupportButton) {
        ovp::CurrentUrlOpener().openUrl(app_.RemoteSupportUrl());
        return 0;
    }
    return WidgetWindow::WindowProc(msg, wParam, lParam);
}

void CChildView::OnSettingsTimer()
{
    const fs::path ini = app_.ProgramFolder() / "OV2.ini";
    // Made empty when missing; an existing file is not touched.
    const int fd = ::open(ini.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
    app_.SetSettingsPath(ini);
    UpdateOnceShown();
}

// The update holds the UI thread until it ends: it starts once the window is on the screen, so
// the user sees the window and its progress meanwhile (a window system that never says so gets
// two seconds).
void CChildView::UpdateOnceShown()
{
    const QWindow* shown = window()->windowHandle();
    if ((!shown || !shown->isExposed()) && ++shownChecks_ < 100) {
        SetTimer(kShownTimer, 20);
        return;
    }
    KillTimer(kShownTimer);
    window()->repaint();  // drawn now: no queued paint runs until the update ends
    ApplyUpdateManifest(app_.ManifestUrl());
}

const ManifestUpdate& CChildView::ApplyUpdateManifest(const QUrl& manifestUrl)
{
    Folders folders{app_.ProgramFolder(),
                    fs::path(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString())};
    UpdateHooks hooks;
    hooks.progress = [this](int done, int total) { DrawProgress(done, total); };
    hooks.tell = [this](const std::u16string& text) {
        notice_ = notice_.isEmpty() ? QString::fromStdU16String(text)
                                    : notice_ + QLatin1Char('\n') + QString::fromStdU16String(text);
        repaint(noticeRect_);
    };
    hooks.start = [this](const fs::path& program, const std::vector<std::string>& args) {
        std::error_code ec;
        const pid_t pid = ovp::StartProgram(program, args, &ec);
        if (pid > 0)
            SetTimer(kCloseTimer, 1000);  // each start sets the close timer again
        return pid;
    };
    update_ = std::make_unique<ManifestUpdate>(std::move(folders), std::move(hooks));
    update_->Run(manifestUrl);
    return *update_;
}

int CChildView::ProgressWidth() const
{
    if (total_ <= 0)
        return 0;
    return std::min(progressRect_.width(), int(std::int64_t(progressRect_.width()) * done_ / total_));
}

void CChildView::DrawProgress(int done, int total)
{
    done_ = done;
    total_ = total;
    // At once: the update holds the UI thread, so no queued paint would run before it ends.
    repaint(progressRect_);
}

void CChildView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // A 3-px frame in RGB(58,58,58), 1 px inside the edges.
    p.fillRect(rect().adjusted(1, 1, -1, -1), QColor(58, 58, 58));
    p.fillRect(rect().adjusted(4, 4, -4, -4), Qt::white);
    p.drawPixmap(panelRect_, panel_);
    if (const int w = ProgressWidth(); w > 0)
        p.fillRect(QRect(progressRect_.topLeft(), QSize(w, progressRect_.height())), QColor(11, 226, 1));
    if (!notice_.isEmpty()) {
        p.setPen(QColor(255, 214, 102));
        p.setFont(font_);
        p.drawText(noticeRect_, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, notice_);
    }
}

void CChildView::mousePressEvent(QMouseEvent* e)
{
    // Anywhere outside the controls moves the window, as its caption would.
    if (e->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

void CChildView::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        CloseLauncher();
        return;
    }
    WidgetWindow::keyPressEvent(e);
}

void CChildView::CloseLauncher()
{
    ovp::PostMessage(frame_.handle(), ovp::WM_CLOSE);
}

}  // namespace ov2run
