#include "launcher/CChildView.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QWebEngineSettings>
#include <QWindow>

#include <future>

#include <fcntl.h>
#include <unistd.h>

#include "common/ui/CBitButton.h"
#include "common/ui/ControlMessages.h"
#include "launcher/COV2RunApp.h"
#include "launcher/LauncherResources.h"
#include "launcher/LauncherTexts.h"
#include "launcher/RunningProgram.h"
#include "platform/html/HtmlView.h"
#include "platform/html/WebOrigin.h"
#include "platform/process/ProcessControl.h"
#include "platform/shell/HtmlPanel.h"
#include "platform/shell/UrlOpener.h"
#include "platform/window/Messages.h"

namespace ov2run {
namespace fs = std::filesystem;
namespace {
constexpr int kPanelBand = 64;  // lines of the picture panel copied at once
}  // namespace

CChildView::CChildView(COV2RunApp& app, ovp::WidgetWindow& frame)
    : WidgetWindow("", "", &frame), app_(app), frame_(frame), font_(QStringLiteral("굴림"))
{
    font_.setPointSize(9);
    setFont(font_);
    setFocusPolicy(Qt::StrongFocus);
    panel_ = LauncherResources().Bitmap(315);

    // The service's page, without a bridge to the program, only from the configured origin, and
    // silent about its script errors. As root with the web engine's sandbox on, the engine would
    // end the launcher at once: the panel stays empty then, and the message area says why.
    const bool pagesRefused = ovp::HtmlPanel::pagesRefused();
    if (!pagesRefused) {
        browser_ = new ovp::HtmlView(ovp::HtmlView::Kind::BrowserPanel, this);
        browser_->setGeometry(browserRect_);
        browser_->setSilent(true);
        const QUrl page = app_.BrowserPage();
        browser_->restrictToOrigin(ovp::WebOrigin(page));
        // A page that cannot be loaded leaves the panel empty, without the browser's own error page.
        browser_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        browser_->setUrl(page);
    }

    close_ = new ov::CBitButton(this, handle(), kCloseButton, &LauncherResources());
    close_->handCursor = true;
    close_->LoadFaceBitmap(321);
    close_->move(684, 245);
    remoteSupport_ = new ov::CBitButton(this, handle(), kRemoteSupportButton, &LauncherResources());
    remoteSupport_->handCursor = true;
    remoteSupport_->LoadFaceBitmap(323);
    remoteSupport_->move(694, 363);
    remoteSupport_->setToolTip(QString::fromStdU16String(std::u16string(text::kRemoteSupport)));

    // The messages for the user, over the picture panel.
    notices_ = new QPlainTextEdit(this);
    notices_->setGeometry(noticeRect_);
    notices_->setReadOnly(true);
    notices_->setFocusPolicy(Qt::NoFocus);
    notices_->setFrameShape(QFrame::NoFrame);
    notices_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    notices_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notices_->setFont(font_);
    notices_->viewport()->setAutoFillBackground(false);
    notices_->document()->setDocumentMargin(0);
    QPalette colours = notices_->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, QColor(255, 214, 102));
    notices_->setPalette(colours);
    // A slim bar in the panel's own blues, not the desktop's light one.
    notices_->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: rgb(30, 44, 66); width: 8px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgb(96, 118, 150); min-height: 16px; border-radius: 3px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    notices_->hide();
    if (pagesRefused) {
        kLog.warn("no service page: the web engine's sandbox cannot start as root and is not turned off");
        AddNotice(QString::fromStdU16String(std::u16string(text::kPagesRefused)));
    }

    // Esc anywhere in the window, the browser panel included, closes the launcher.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    QObject::connect(esc, &QShortcut::activated, [this] { CloseLauncher(); });

    SetTimer(kSettingsTimer, 100);
}

CChildView::~CChildView()
{
    StopUpdate();
}

void CChildView::StopUpdate()
{
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

bool CChildView::StopUpdate(std::chrono::milliseconds within)
{
    cancel_ = true;
    if (!worker_.joinable())
        return true;
    std::unique_lock l(workerDoneLock_);
    if (!workerDoneCv_.wait_for(l, within, [this] { return workerDone_; }))
        return false;
    l.unlock();
    worker_.join();
    return true;
}

// Through the window's own message queue rather than Qt's: its hand-off is one the thread checker
// sees, and the steps keep their order with the window's other messages.
void CChildView::HandOver(std::function<void()> step)
{
    bool first;
    {
        std::lock_guard l(handedLock_);
        first = handed_.empty();
        handed_.push_back(std::move(step));
    }
    if (first)
        ovp::PostMessage(handle(), kUmUpdateSteps);
}

void CChildView::RunHandedSteps()
{
    std::vector<std::function<void()>> steps;
    {
        std::lock_guard l(handedLock_);
        steps.swap(handed_);
    }
    for (auto& step : steps)
        step();
}

ovp::LRESULT CChildView::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == kUmUpdateSteps) {
        RunHandedSteps();
        return 0;
    }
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

// The update starts once the window is on the screen, so the user sees the window and its
// progress from the first step (a window system that never says so gets two seconds).
void CChildView::UpdateOnceShown()
{
    const QWindow* shown = window()->windowHandle();
    if ((!shown || !shown->isExposed()) && ++shownChecks_ < 100) {
        SetTimer(kShownTimer, 20);
        return;
    }
    KillTimer(kShownTimer);
    ApplyUpdateManifest(app_.ManifestUrl());
}

void CChildView::ApplyUpdateManifest(const QUrl& manifestUrl)
{
    if (Updating())
        return;
    Folders folders{app_.ProgramFolder(),
                    fs::path(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString())};
    // The hooks run on the update's thread: what they show is handed to this one.
    UpdateHooks hooks;
    hooks.progress = [this](int done, int total) {
        HandOver([this, done, total] {
            fraction_ = 0;
            DrawProgress(done, total);
        });
    };
    hooks.transfer = [this](qint64 received, qint64 total) {
        if (total <= 0)
            return;
        HandOver([this, received, total] {
            fraction_ = std::min(1.0, double(received) / double(total));
            DrawProgress(done_, total_);
        });
    };
    hooks.tell = [this](const std::u16string& text) {
        HandOver([this, text = QString::fromStdU16String(text)] { AddNotice(text); });
    };
    // Programs start on this window's thread, once the browser panel has gone: its page's
    // helper processes end with the launcher and have nothing to do with the program.
    hooks.start = [this](const fs::path& program, const std::vector<std::string>& args) -> pid_t {
        auto started = std::make_shared<std::promise<pid_t>>();
        std::future<pid_t> pid = started->get_future();
        HandOver([this, started, program, args] {
            if (cancel_) {
                started->set_value(0);
                return;
            }
            CloseBrowser();
            std::error_code ec;
            const pid_t p = ovp::StartProgram(program, args, &ec);
            startedPrograms_ += p > 0;
            started->set_value(p);
        });
        // A window that closes meanwhile runs no more steps: the update's stop ends the wait.
        while (pid.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            if (cancel_)
                return 0;
        return pid.get();
    };
    hooks.running = [folder = app_.ProgramFolder()] {
        const pid_t program = RunningProgram(folder);
        if (program <= 0)
            return false;
        const bool shown = BringToFront(program);
        kLog.info("the program runs already (process %d)%s", int(program),
                  shown ? "; asked it to come to the front" : "");
        return true;
    };
    cancel_ = false;
    update_ = std::make_unique<ManifestUpdate>(std::move(folders), std::move(hooks),
                                               std::string(ov::update::BuiltInPublicKey()), &cancel_);
    workerDone_ = false;
    worker_ = std::thread([this, manifestUrl] {
        update_->Run(manifestUrl);
        HandOver([this] { UpdateEnded(); });
        std::lock_guard l(workerDoneLock_);
        workerDone_ = true;
        workerDoneCv_.notify_all();
    });
}

void CChildView::UpdateEnded()
{
    if (worker_.joinable())
        worker_.join();
    if (closeAfterUpdate_)
        return;  // the window has closed already
    if (update_->foundRunning()) {
        CloseLauncher();  // the running program is the user's: nothing to do here
        return;
    }
    // A second after the programs started; what the update told the user stays until the user
    // closes the window.
    if (startedPrograms_ > 0 && update_->told() == 0)
        SetTimer(kCloseTimer, 1000);
}

void CChildView::CloseBrowser()
{
    if (!browser_)
        return;
    delete browser_;
    browser_ = nullptr;
}

int CChildView::ProgressWidth() const
{
    if (total_ <= 0)
        return 0;
    return std::min(progressRect_.width(), int(progressRect_.width() * (done_ + fraction_) / total_));
}

void CChildView::DrawProgress(int done, int total)
{
    done_ = done;
    total_ = total;
    update(progressRect_);
}

void CChildView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // A 3-px frame in RGB(58,58,58), 1 px inside the edges.
    p.fillRect(rect().adjusted(1, 1, -1, -1), QColor(58, 58, 58));
    p.fillRect(rect().adjusted(4, 4, -4, -4), Qt::white);
    // In bands small enough that the painter copies each on this thread: a copy this large would
    // otherwise go to Qt's painting threads, one of which may then still be ending as the launcher
    // closes, and the program ends with that thread's state unfreed.
    for (int y = 0; y < panelRect_.height(); y += kPanelBand) {
        const int h = std::min(kPanelBand, panelRect_.height() - y);
        p.drawPixmap(panelRect_.left(), panelRect_.top() + y, panel_, 0, y, panelRect_.width(), h);
    }
    if (const int w = ProgressWidth(); w > 0)
        p.fillRect(QRect(progressRect_.topLeft(), QSize(w, progressRect_.height())), QColor(11, 226, 1));
}

// Each message a paragraph of its own, wrapped to the area's width; more than the area holds
// scroll, the newest in view.
void CChildView::AddNotice(const QString& text)
{
    notice_ = notice_.isEmpty() ? text : notice_ + QLatin1Char('\n') + text;
    notices_->appendPlainText(text);
    notices_->show();
    notices_->verticalScrollBar()->setValue(notices_->verticalScrollBar()->maximum());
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

// The window closed while an update runs (by the window system or the program): the download on
// its way stops. A minimised window (a hide from the window system) goes on.
void CChildView::hideEvent(QHideEvent* e)
{
    if (!e->spontaneous() && Updating()) {
        cancel_ = true;
        closeAfterUpdate_ = true;
    }
    WidgetWindow::hideEvent(e);
}

// The frame closes at once, update or not: its closing (hideEvent) stops the download on its way,
// and with the last window closed the program leaves its event loop and waits a moment for the
// update's thread (COV2RunApp::Run). A frame that was only hidden would close unseen later and
// leave the program running with nothing on the screen.
void CChildView::CloseLauncher()
{
    ovp::PostMessage(frame_.handle(), ovp::WM_CLOSE);
}

}  // namespace ov2run
