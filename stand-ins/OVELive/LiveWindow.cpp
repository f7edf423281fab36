#include "stand-ins/OVELive/LiveWindow.h"

#include <cstdio>
#include <cstdlib>

#include <QPainter>
#include <QPushButton>

#include "common/link/CopyDataCodes.h"
#include "common/link/WindowNames.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/window/TypedMessage.h"

namespace ovlive {

void Note(const std::string& line)
{
    // Read on every call, so setting or unsetting the variable takes effect within a running
    // process.
    const char* path = std::getenv("OVELIVE_LOG");
    if (!path)
        return;
    // Appending and closing for each line puts it in the file before Note returns. A file that
    // cannot be opened drops the line silently.
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void TellUi(ovp::Hwnd self, ovp::WPARAM code, const std::string& bytes)
{
    const ovp::Hwnd ui = ovp::FindPublishedWindow({}, ov::link::kUiMainTitle);
    // The five-second limit keeps an unresponsive user interface from holding this program for
    // good.
    if (ui)
        ovp::SendCopyData(ui, self, code, bytes, std::chrono::seconds(5));
}

LiveWindow::LiveWindow() : WidgetWindow(ov::link::kLiveTitle, ov::link::kLiveTitle)
{
    setFixedSize(kWidth, kHeight);
    setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    close_ = new QPushButton(QStringLiteral("닫기"), this);
    // In the 300 by 200 window this puts the button at (210, 162), 14 pixels from the right edge
    // and 12 from the bottom.
    close_->setGeometry(kWidth - 90, kHeight - 38, 76, 26);
    // Going through close() makes the button run closeEvent, with its report and onClosed.
    connect(close_, &QPushButton::clicked, this, [this] { close(); });
}

ovp::LRESULT LiveWindow::WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l)
{
    return ovp::MessageRouter(msg, w, l)
        .On<ovp::CopyDataMessage>([](ovp::WPARAM, const ovp::COPYDATASTRUCT& cd) -> ovp::LRESULT {
            // The sender gets 1 for a code handled here and 0 for any other copy-data.
            if (cd.dwData == ov::link::kCopyLiveFrameMoved || cd.dwData == ov::link::kCopyLiveBalanceShown) {
                Note("copydata " + std::to_string(cd.dwData));
                return 1;
            }
            return 0;
        })
        .Or([&] { return WidgetWindow::WindowProc(msg, w, l); });
}

void LiveWindow::closeEvent(QCloseEvent* e)
{
    // The report goes out before onClosed, which in the program quits the application.
    TellUi(handle(), ov::link::kCopyLiveStopped, {});
    Note("stopped");
    WidgetWindow::closeEvent(e);
    // An empty std::function throws when called, and a window may be used without this callback.
    if (onClosed)
        onClosed();
}

void LiveWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(64, 64, 64));
    p.fillRect(QRect(0, 0, width(), 30), QColor(40, 40, 40));
    p.setPen(QColor(210, 126, 36));
    p.setFont(ovp::MakeFont(QStringLiteral("굴림"), 11, QFont::Bold));
    p.drawText(QRect(12, 0, width() - 24, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("실시간 중계"));
    p.setPen(QColor(232, 232, 232));
    p.setFont(font());
    // The text area runs from y = 42 to 152, which ends above the button's top at 162.
    p.drawText(QRect(12, 42, width() - 24, height() - 90), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("중계 프로그램 OVELive의 대역 창입니다. 이 환경에는 실제 중계 화면이 없어 "
                              "중계가 이어지는 동안 이 창이 대신 떠 있습니다.\n\n중계는 중계동의를 거두면 "
                              "끝납니다. 닫기는 이 창만 닫으며, 동의가 켜져 있으면 1분 안에 다시 뜹니다."));
}

}  // namespace ovlive
