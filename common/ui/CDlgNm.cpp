/*
 * Shows a modal prompt by running a nested event loop inside DoModalPacket. The packet's tags fill
 * the title and the edit first; then the buttons, the keys and the close box all lead to OnOK or
 * End. End passes the result to the loop, and DoModalPacket returns it to the caller. The packet
 * is only borrowed, so it has to outlive the call.
 */
#include "common/ui/CDlgNm.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "common/packet/PacketTags.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"
#include "platform/window/Messages.h"

namespace ov {

CDlgNm::CDlgNm(QWidget* parent) : ovp::WidgetWindow({}, "CDlgNm", parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("대화 상자"));
    // 173 x 51 dialog units.
    setFixedSize(260, 83);
    setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("1005"));
    edit_->setGeometry(10, 12, 240, 22);
    ok_ = new QPushButton(QStringLiteral("확인"), this);
    ok_->setGeometry(96, 46, 74, 26);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("취소"), this);
    cancel_->setGeometry(176, 46, 74, 26);
    QObject::connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    QObject::connect(cancel_, &QPushButton::clicked, this, [this] { End(2); });
    QObject::connect(edit_, &QLineEdit::returnPressed, this, [this] { OnOK(); });
}

CDlgNm::~CDlgNm()
{
    if (loop_)
        loop_->exit(2);
}

int CDlgNm::DoModalPacket(Packet* p)
{
    // A null packet is allowed: title and edit start blank, and OK still returns 1 but writes
    // nothing.
    packet_ = p;
    setWindowTitle(p ? ovp::ToQString(p->GetTag(ov::tag::TIT)) : QString());
    edit_->setText(p ? ovp::ToQString(p->GetTag(ov::tag::PV)) : QString());
    SetTimer(kFocusTimer, 500);
    setWindowModality(Qt::ApplicationModal);
    // Over the window that asks, not in a corner of the screen.
    if (const QWidget* owner = parentWidget()) {
        const QRect around = owner->window()->frameGeometry();
        // The size is fixed at 260 x 83, so the top left corner lands 130 pixels left of and 41
        // above the owner's centre.
        move(around.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    QEventLoop loop;
    loop_ = &loop;
    const int result = loop.exec();
    loop_ = nullptr;
    return result;
}

ovp::LRESULT CDlgNm::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ovp::WM_TIMER && wParam == kFocusTimer) {
        // Killed on its first tick, so focus and selection are set once and later typing is not
        // selected again.
        KillTimer(kFocusTimer);
        edit_->setFocus();
        edit_->selectAll();
        return 0;
    }
    return WidgetWindow::WindowProc(msg, wParam, lParam);
}

void CDlgNm::OnOK()
{
    const QString text = edit_->text();
    // Only a truly empty text is refused; a text of blanks counts as input.
    if (text.isEmpty()) {
        edit_->setFocus();
        return;
    }
    if (packet_)
        packet_->SetFreeTag(ov::tag::V, text.toStdU16String());  // typed text cannot add tags
    End(1);
}

void CDlgNm::End(int result)
{
    KillTimer(kFocusTimer);
    // exit only asks the loop to stop: hide below still runs before DoModalPacket gets control
    // back.
    if (loop_)
        loop_->exit(result);
    hide();
}

void CDlgNm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        End(2);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        OnOK();
        return;
    }
    WidgetWindow::keyPressEvent(e);
}

void CDlgNm::closeEvent(QCloseEvent* e)
{
    // Closing the window while the loop runs counts as Cancel; otherwise DoModalPacket would go on
    // waiting for a hidden dialog.
    if (loop_)
        End(2);
    WidgetWindow::closeEvent(e);
}

}  // namespace ov
