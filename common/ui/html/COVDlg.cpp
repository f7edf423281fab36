/*
 * Shows one HTML page in a dialog window and lets a packet of tagged text steer it. Either entry
 * call sets modal_ and packet_ first and then runs Init, which copies the packet's text and values
 * into the page's bridge, loads the page and shows the window. The modal path then waits in a
 * nested event loop whose exit code is the result, while the modeless path returns at once and
 * reports its opening and closing by posted messages. Script calls come back through call() to
 * JSPacket. Page commands, timers and keys finish the dialog through End or a close event, and
 * both of these branch on modal_.
 */
#include "common/ui/html/COVDlg.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>
#include <set>

#include "common/link/CopyDataCodes.h"
#include "common/link/WindowMessages.h"
#include "common/packet/PacketTags.h"
#include "common/ui/html/HtmlPages.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/html/WebOrigin.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/shell/DialogService.h"
#include "platform/shell/HtmlPanel.h"
#include "platform/text/QtText.h"
#include "platform/window/Messages.h"
#include "platform/window/TypedMessage.h"

namespace ov {
namespace {

// Window sizes of the three templates (309 x 175/176 dialog units of the system's dialog font).
QSize TemplateSize(int templateId)
{
    return templateId == COVDlg::kTemplateCaption ? QSize(464, 284) : QSize(464, 286);
}

// Every distinct tag name of a packet text, for the page's CallValue table.
std::set<QString> TagNames(const QString& text)
{
    std::set<QString> names;
    // The search resumes one character after each '<', not after its '>', so a stray '<' cannot
    // hide a real tag. In "<a<b>" the first try yields "a<b", which is rejected for its inner '<',
    // and the second yields "b". A '<' with no '>' after it ends the scan, since no later one
    // could be closed either.
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        const qsizetype end = text.indexOf(u'>', at + 1);
        if (end < 0)
            break;
        const QString name = text.mid(at + 1, end - at - 1);
        if (!name.isEmpty() && !name.startsWith(u'/') && !name.contains(u'<'))
            names.insert(name);
    }
    return names;
}

}  // namespace

COVDlg::COVDlg(int templateId, int htmlId, QWidget* parent, Links links)
    : ovp::WidgetWindow({}, "COVDlg", nullptr), templateId_(templateId), htmlId_(htmlId), parent_(parent),
      links_(std::move(links))
{
    Qt::WindowFlags flags = Qt::Dialog;
    // An id that is neither of the two tested here gets the resizable frame, but only
    // kTemplateResizable itself also gets the "Dialog" title.
    if (templateId_ == kTemplateNoCaption)
        flags |= Qt::FramelessWindowHint;
    else if (templateId_ == kTemplateCaption)
        flags |= Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    else
        flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint;
    setWindowFlags(flags);
    if (templateId_ == kTemplateResizable)
        setWindowTitle(QStringLiteral("Dialog"));
    resize(TemplateSize(templateId_));
    // Must follow the resize, because the offset to the parent's centre is taken from this
    // window's own rect().
    if (parent_) {
        const QPoint c = parent_->mapToGlobal(parent_->rect().center());
        move(c - rect().center());
    }
    // Enter does not close the dialog; ESC is Cancel (the web view keeps the keys it uses).
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Window context makes ESC work while a child widget has the focus; keyPressEvent sees only
    // the keys that reach the dialog itself.
    esc->setContext(Qt::WindowShortcut);
    QObject::connect(esc, &QShortcut::activated, this, [this] { OnCancel(); });
}

COVDlg::COVDlg() : COVDlg(kTemplateCaption, kPageDefault, nullptr, Links{}) {}

COVDlg::~COVDlg()
{
    if (loop_)
        loop_->exit(2);
}

// Any scheme but http and https gives an empty string. Init relies on that twice: it then adds no
// second allowed origin and hands the page an empty ServiceAddress.
QString COVDlg::ServiceOrigin() const
{
    const QUrl url(links_.serviceAddress);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return ovp::WebOrigin(url);
}

QString COVDlg::TagValue(const QString& text, const QString& tag, const QString& def)
{
    const qsizetype open = text.indexOf(u'<' + tag + u'>');
    const qsizetype close = text.indexOf(QStringLiteral("</") + tag + u'>');
    if (open < 0 || close < 0)
        return def;
    // Skips the tag name and its two brackets. For "<A>12</A>" open is 0, close is 5 and from is
    // 3, so two characters, "12", are taken. When the first closing tag stands before the opening
    // one, as in "</A><A>x</A>", from (7) exceeds close (0) and the result is empty, not def.
    const qsizetype from = open + tag.size() + 2;
    return from <= close ? text.mid(from, close - from) : QString();
}

int COVDlg::DoModalPacket(Packet* p)
{
    ownPacket_.reset();
    if (p)
        packet_ = p;
    // Set before Init, because End, OnCancel, closeEvent and JSPacket all choose their path by it
    // once the window is up.
    modal_ = true;
    Init();
    if (parent_)
        parent_->setEnabled(false);
    setEnabled(true);
    // The loop lives on this stack frame and loop_ only lends it to End and closeEvent. It is
    // cleared as soon as exec returns, so that neither of them reaches a loop that is gone.
    QEventLoop loop;
    loop_ = &loop;
    const int result = loop.exec();
    loop_ = nullptr;
    if (parent_) {
        parent_->setEnabled(true);
        parent_->activateWindow();
    }
    return result;
}

bool COVDlg::CreateModeless(Packet* p, bool copy)
{
    modal_ = false;
    // With copy, a null p still gives an empty packet, so Init sets the title, the placement and
    // the silent timer. Without copy, a null p leaves packet_ null and Init skips all of that.
    if (copy) {
        ownPacket_ = std::make_unique<Packet>(p ? std::u16string_view(p->GetText()) : std::u16string_view());
        packet_ = ownPacket_.get();
    } else {
        packet_ = p;
    }
    Init();
    if (links_.mainWindow)
        ovp::PostMessage(links_.mainWindow, link::UM_POPUP_OPENED, handle().value, 0);
    return true;
}

void COVDlg::Init()
{
    InstallHtmlPages();
    view_ = ovp::HtmlPanel::make(ovp::HtmlPanel::Kind::Dialog, this);
    if (view_) {
        view_->setGeometry(rect());
        QObject::connect(view_, &ovp::HtmlPanel::loadFailed, this, [this] { ShowUnreachable(); });
    }

    // The page's calls: the packet's text and values as they are now (the dialog never changes
    // its packet), JSPacket through call() below.
    ovp::HtmlBridgeConfig config;
    config.allowedOrigins = {ovp::HtmlPanel::bundledOrigin()};
    if (const QString origin = ServiceOrigin(); !origin.isEmpty())
        config.allowedOrigins << origin;
    config.commands = {QStringLiteral("JSPacket")};
    config.values = {{QStringLiteral("CallPacket"), CallPacket()},
                     {QStringLiteral("ServiceAddress"), ServiceOrigin().isEmpty() ? QString() : links_.serviceAddress}};
    // The page's CallValue is answered from this table, so every tag name has to be collected
    // before the page loads. A tag that is opened but never closed gets an entry with an empty
    // value.
    std::map<QString, QString> table;
    if (packet_) {
        const QString text = ovp::ToQString(packet_->GetText());
        for (const QString& name : TagNames(text))
            table[name] = TagValue(text, name);
    }
    config.lookups = {{QStringLiteral("CallValue"), std::move(table)}};
    // Without the HTML library the dialog stands empty (its packet, timers and buttons still work).
    if (view_) {
        // The bridge goes in before the load, so that the page's first scripts already find their
        // calls.
        view_->enableBridge(std::move(config), *this);
        view_->load(ovp::HtmlPanel::bundledPage(QString::number(htmlId_) + QStringLiteral(".html")));
    }

    if (packet_) {
        setWindowTitle(ovp::ToQString(packet_->GetTag(ov::tag::DLGTIT)));
        // The tag counts seconds and the timer milliseconds: 5 becomes 5000. A missing, zero or
        // negative value starts no timer, and the dialog then stays until something else ends it.
        if (const auto sec = packet_->GetTagInt64(ov::tag::OKSEC, 0); sec > 0)
            SetTimer(kOkTimer, static_cast<ovp::UINT>(sec * 1000));
        Place();
        SetTimer(kSilentTimer, 100);
    }
    show();
    raise();
    activateWindow();
}

// Each missing tag keeps the present value, so a packet with only WW changes the width and leaves
// the position and height alone. packet_ must not be null; Init calls this only after checking it,
// and before show(), so the window first appears in its final place.
void COVDlg::Place()
{
    const QRect now = geometry();
    const int x = static_cast<int>(packet_->GetTagInt64(ov::tag::XX, now.left()));
    const int y = static_cast<int>(packet_->GetTagInt64(ov::tag::YY, now.top()));
    const int w = static_cast<int>(packet_->GetTagInt64(ov::tag::WW, now.width()));
    const int h = static_cast<int>(packet_->GetTagInt64(ov::tag::HH, now.height()));
    setGeometry(x, y, w, h);
}

void COVDlg::resizeEvent(QResizeEvent* e)
{
    // Neither child is held by a layout of the dialog, so both are fitted by hand. Either may be
    // null: the view before Init or without the HTML library, the message until a load has failed.
    if (view_)
        view_->setGeometry(QRect(QPoint(0, 0), e->size()));
    if (unreachable_)
        unreachable_->setGeometry(QRect(QPoint(0, 0), e->size()));
    WidgetWindow::resizeEvent(e);
}

void COVDlg::ShowUnreachable()
{
    // A later failure finds the message already built and only brings it to the front.
    if (unreachable_) {
        unreachable_->raise();
        return;
    }
    unreachable_ = new QWidget(this);
    unreachable_->setGeometry(rect());
    unreachable_->setAutoFillBackground(true);
    QPalette sand = unreachable_->palette();
    sand.setColor(QPalette::Window, QColor(201, 192, 172));
    sand.setColor(QPalette::WindowText, QColor(50, 50, 50));
    unreachable_->setPalette(sand);
    auto* heading = new QLabel(QStringLiteral("페이지를 열 수 없습니다."), unreachable_);
    heading->setFont(ovp::MakeFont(QStringLiteral("굴림"), 11, 700));
    auto* text = new QLabel(QStringLiteral("서비스 서버에 연결할 수 없거나 찾는 페이지가 없습니다.\n"
                                           "잠시 후 다시 시도해 주십시오."),
                            unreachable_);
    text->setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    auto* close = new QPushButton(QStringLiteral("닫기"), unreachable_);
    close->setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    close->setFixedSize(80, 26);
    // Calls End directly and not OnCancel, so the packet's question is not asked and an empty CMSG
    // cannot keep the dialog open.
    QObject::connect(close, &QPushButton::clicked, this, [this] { End(2); });
    auto* column = new QVBoxLayout(unreachable_);
    column->addStretch();
    for (QLabel* label : {heading, text}) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    column->addSpacing(12);
    column->addWidget(close, 0, Qt::AlignHCenter);
    column->addStretch();
    // The web engine's error page stays hidden under it; the keys go to 닫기.
    if (view_)
        view_->hide();
    unreachable_->show();
    close->setFocus();
}

QString COVDlg::call(const QString& method, const QStringList& args)
{
    // Other method names are ignored. A call without arguments passes an empty text, which has no
    // CMD and so runs no command.
    if (method == QLatin1String("JSPacket"))
        JSPacket(args.value(0));
    return {};
}

QString COVDlg::CallPacket() const
{
    return packet_ ? ovp::ToQString(packet_->GetText()) : QString();
}

QString COVDlg::CallValue(const QString& tag) const
{
    return packet_ ? TagValue(ovp::ToQString(packet_->GetText()), tag) : QString();
}

void COVDlg::JSPacket(const QString& text)
{
    const Packet command{std::u16string_view(ovp::FromQString(text))};
    const auto cmd = command.GetTagInt64(ov::tag::CMD, 0);
    switch (cmd) {
    case 19:
        // A modal dialog reports the consent as result 1 to its caller; a modeless one has no
        // waiting caller, so it sends the consent packet itself. Its close is posted, which lets
        // the page's call return before the window closes.
        if (modal_) {
            End(1);
        } else {
            if (links_.sendToRelay)
                links_.sendToRelay(Packet(ov::kind::kLiveConsent));
            ovp::PostMessage(handle(), ovp::WM_CLOSE, 0, 0);
        }
        break;
    case 27:
        // The main view owns the copy and asks the user before anything is ordered.
        if (links_.mainView)
            ovp::Post<UmDialogPacket>(links_.mainView, kPageCommandPacket, std::make_unique<Packet>(command));
        break;
    case 28:
        // The modal form ends with 1 and also asks the main window to close; the modeless form
        // closes only itself.
        if (modal_) {
            End(1);
            if (links_.mainWindow)
                ovp::PostMessage(links_.mainWindow, ovp::WM_CLOSE, 0, 0);
        } else {
            ovp::PostMessage(handle(), ovp::WM_CLOSE, 0, 0);
        }
        break;
    case 29:
        if (const ovp::Hwnd main = ovp::FindPublishedWindow({}, kMainWindowTitle))
            ovp::SendCopyData(main, handle(), link::kCopyPassToEngine, {}, std::chrono::seconds(5));
        break;
    case 30:
        End(2);
        break;
    case 110:
    case 111:
    case 112:
    case 113:
    case 114:
    case 115:
    case 116:
    case 117:
    case 118:
        StartSystemMoveOrSize(static_cast<int>(cmd));
        break;
    default:
        break;
    }
}

void COVDlg::StartSystemMoveOrSize(int command)
{
    QWindow* w = windowHandle();
    if (!w)
        return;
    // Must hold each code from 111 to 118 that JSPacket lets through, because at() throws for a
    // missing key. 114, for example, drags the bottom right corner.
    static const std::map<int, Qt::Edges> edges = {
        {111, Qt::TopEdge},
        {112, Qt::BottomEdge},
        {113, Qt::TopEdge | Qt::LeftEdge},
        {114, Qt::BottomEdge | Qt::RightEdge},
        {115, Qt::TopEdge | Qt::RightEdge},
        {116, Qt::BottomEdge | Qt::LeftEdge},
        {117, Qt::LeftEdge},
        {118, Qt::RightEdge},
    };
    if (command == 110)
        w->startSystemMove();
    else
        w->startSystemResize(edges.at(command));
    raise();
    activateWindow();
}

ovp::LRESULT COVDlg::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    // When the OKSEC time runs out, a modal dialog returns 1, just as when the page confirms, and
    // a modeless one simply closes.
    if (msg == ovp::WM_TIMER && wParam == kOkTimer) {
        KillTimer(kOkTimer);
        End(1);
        return 0;
    }
    if (msg == ovp::WM_TIMER && wParam == kSilentTimer) {
        // From now on the page's script errors (a call the dialog does not expose, say) are
        // swallowed instead of reported.
        KillTimer(kSilentTimer);
        if (view_)
            view_->setSilent(true);
        return 0;
    }
    return WidgetWindow::WindowProc(msg, wParam, lParam);
}

void COVDlg::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        OnCancel();
        return;
    }
    // Enter does not close the dialog, unless it stands for a page it could not show.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        if (unreachable_)
            End(2);
        return;
    }
    WidgetWindow::keyPressEvent(e);
}

// A modeless dialog closes without asking. In a modal one the CMSG tag decides: empty means Cancel
// is ignored, "-" ends with 2 at once, and any other text is asked as a yes/no question where only
// Yes ends the dialog.
void COVDlg::OnCancel()
{
    if (!modal_) {
        close();
        return;
    }
    if (!packet_) {
        End(2);
        return;
    }
    const QString question = ovp::ToQString(packet_->GetTag(ov::tag::CMSG));
    if (question.isEmpty())
        return;
    if (question == QLatin1String("-")) {
        End(2);
        return;
    }
    const int answer =
        ovp::CurrentDialogService().messageBox(this, question, windowTitle(), ovp::MB_YESNO | ovp::MB_ICONEXCLAMATION);
    if (answer == ovp::IDYES)
        End(2);
}

void COVDlg::End(int result)
{
    // Both timers stop first, so that no late tick ends the dialog a second time.
    KillTimer(kOkTimer);
    KillTimer(kSilentTimer);
    if (!modal_) {
        close();
        return;
    }
    if (loop_)
        loop_->exit(result);
    // Hides and does not close: loop_ is still set until exec returns, so a close event here would
    // take the branch in closeEvent that ends the engine.
    hide();
}

void COVDlg::closeEvent(QCloseEvent* e)
{
    // A set loop_ means the dialog is still running, so this close came from the window itself or
    // a WM_CLOSE. After the loop has ended, only the base class handles the event.
    if (modal_) {
        // Closing the window (not Cancel) ends the dialog and, as the system does, the engine.
        if (loop_) {
            End(2);
            if (links_.endEngine)
                links_.endEngine();
        }
        WidgetWindow::closeEvent(e);
        return;
    }
    // The flag keeps a repeated close event from announcing the same dialog twice. The message
    // carries the same handle value as UM_POPUP_OPENED, so the two can be matched.
    if (!destroyed_) {
        destroyed_ = true;
        KillTimer(kOkTimer);
        KillTimer(kSilentTimer);
        // The main window deletes the dialog after this message; nothing here touches it later.
        if (links_.mainWindow)
            ovp::PostMessage(links_.mainWindow, link::UM_POPUP_CLOSED, handle().value, 0);
    }
    WidgetWindow::closeEvent(e);
}

}  // namespace ov
