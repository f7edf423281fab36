/*
 * Runs a two-page login form whose controls are all created at once; changing page only hides one
 * set and shows the other. A one-shot timer fills the login page from the shared configuration and
 * may submit it at once, while clicks, Enter and automatic logins all end in the same two submit
 * methods. Each submit builds a packet, and the frame's window procedure does the broker work with
 * it. The flags for a submitted login, the account page and a refused account password decide
 * whether a later fill or page change may act by itself. A restart uses the RE_ tags in place of
 * the saved OVE_ ones.
 */
#include "engine/app/CChildView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "common/config/ConfigFile.h"
#include "common/link/EngineFrameMessages.h"
#include "common/packet/PacketTags.h"
#include "engine/app/EngineResources.h"
#include "engine/app/FrameApp.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/Codepage.h"
#include "platform/text/QtText.h"

namespace ove {
namespace {

const QColor kEditBack(238, 238, 238);
const QColor kBannerBack(216, 216, 216);
const QRect kBanner(QPoint(170, 156), QPoint(414, 240));  // (170,156)-(415,241), right and bottom excluded

// Takes right and bottom as excluded edges. QRect's two-point constructor includes both corners,
// hence the minus 1: Rect(172, 159, 315, 179) is 143 wide and 20 high.
QRect Rect(int l, int t, int r, int b)
{
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

}  // namespace

CChildView::CChildView(QWidget* parent, ovp::Hwnd frame, FrameApp& app)
    : ovp::WidgetWindow({}, "CChildView", parent), frame_(frame), app_(app)
{
    setGeometry(0, 0, kWidth, kHeight);
    setCursor(Qt::ArrowCursor);
    auto edit = [this](ControlId id, QRect r, bool password) {
        auto* e = new ov::COVEdit(this);
        e->setObjectName(QString::number(id));
        e->setGeometry(r);
        e->setFrame(false);
        if (password)
            e->setEchoMode(QLineEdit::Password);
        // Key presses go to the focused control first; the filter lets this view handle Escape and
        // Enter there.
        e->installEventFilter(this);
        return e;
    };
    auto box = [this](ControlId id, const char* caption, QRect r) {
        // A click ticks the box and tells the view (WM_COMMAND with the id), which has nothing
        // to do until a submit reads it.
        auto* b = new ov::COVCheckbox(QString::fromUtf8(caption), this, handle(), id);
        b->setObjectName(QString::number(id));
        b->setFocusPolicy(Qt::TabFocus);
        b->setGeometry(r);
        b->installEventFilter(this);
        return b;
    };
    userId_ = edit(IDC_USER_ID, Rect(172, 159, 315, 179), false);
    password_ = edit(IDC_PASSWORD, Rect(172, 188, 315, 208), true);
    certPassword_ = edit(IDC_CERT_PASSWORD, Rect(172, 216, 315, 236), true);
    for (ov::COVEdit* e : {userId_, password_, certPassword_})
        e->SetColors(kEditBack, QColor(0, 0, 0));
    saveId_ = box(IDC_SAVE_ID, "아이디저장", Rect(158, 260, 241, 280));
    autoLogin_ = box(IDC_AUTO_LOGIN, "자동로그인", Rect(299, 260, 382, 280));
    login_ = new ov::CBitButton(this, handle(), IDC_LOGIN, &EngineResources());
    login_->move(327, 157);
    login_->LoadFaceBitmap(IDB_LOGIN_BUTTON);
    login_->setFocusPolicy(Qt::TabFocus);

    accounts_ = new ov::COVComboBox(this);
    accounts_->setObjectName(QString::number(IDC_ACCOUNTS));
    accounts_->setGeometry(Rect(191, 198, 318, 221));
    accounts_->SetControlFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    accounts_->frameColor = QColor(131, 131, 131);
    accounts_->installEventFilter(this);
    accountPassword_ = edit(IDC_ACCOUNT_PASSWORD, Rect(192, 227, 317, 248), true);
    register_ = new ov::CBitButton(this, handle(), IDC_REGISTER, &EngineResources());
    register_->move(327, 198);
    register_->LoadFaceBitmap(IDB_ACCOUNT_BUTTON);
    saveAccountPassword_ = box(IDC_SAVE_ACCOUNT_PASSWORD, "거래비밀번호저장", Rect(157, 261, 282, 282));
    // Both pages use the same area of the view: the account list, for one, overlaps the password
    // edit. One set must therefore stay hidden while the other is shown.
    for (QWidget* w : std::initializer_list<QWidget*>{accounts_, accountPassword_, register_, saveAccountPassword_})
        w->hide();
    installEventFilter(this);
    SetTimer(kTimerFill, 500);
}

ov::COVEdit& CChildView::Edit(ControlId id)
{
    // An id that is not listed falls through to the account password edit, so a wrong id gives the
    // wrong field, not an error.
    switch (id) {
    case IDC_USER_ID:
        return *userId_;
    case IDC_PASSWORD:
        return *password_;
    case IDC_CERT_PASSWORD:
        return *certPassword_;
    default:
        return *accountPassword_;
    }
}

ov::COVCheckbox& CChildView::CheckBox(ControlId id)
{
    switch (id) {
    case IDC_SAVE_ID:
        return *saveId_;
    case IDC_AUTO_LOGIN:
        return *autoLogin_;
    default:
        return *saveAccountPassword_;
    }
}

ovp::LRESULT CChildView::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ovp::WM_TIMER && wParam == kTimerFill) {
        OnTimer();
        return 0;
    }
    // The control id is in the low 16 bits of wParam. Every WM_COMMAND ends here, also those of
    // the check boxes, which need no action.
    if (msg == ov::link::WM_COMMAND) {
        if ((wParam & 0xFFFF) == IDC_LOGIN)
            OnLogin();
        else if ((wParam & 0xFFFF) == IDC_REGISTER)
            OnAccount();
        return 0;
    }
    return WidgetWindow::WindowProc(msg, wParam, lParam);
}

std::string CChildView::ConfigText(const char* tag) const
{
    // Passwords keep '<' and '>' as their full-width forms in the packet; the field shows them
    // as typed.
    return ov::ConfigFile::PlainSecret(app_.Config().GetTag(tag));
}

void CChildView::SetConfigText(const char* tag, const QString& text)
{
    app_.Config().SetFreeTag(tag, ovp::QStringToCp949(text));
}

// Reached from the button, from Enter and from OnTimer. The fields are checked in page order, so
// the first empty one gets the focus and nothing is sent or stored.
void CChildView::OnLogin()
{
    for (ov::COVEdit* e : {userId_, password_, certPassword_}) {
        if (e->text().isEmpty()) {
            e->setFocus();
            return;
        }
    }
    ov::EnginePacket p(ov::kind::kLoginForm);
    p.SetFreeTag(ov::tag::OVE_ID, ovp::QStringToCp949(userId_->text()));
    p.SetFreeTag(ov::tag::OVE_PWD, ovp::QStringToCp949(password_->text()));
    p.SetFreeTag(ov::tag::OVE_CERT, ovp::QStringToCp949(certPassword_->text()));
    p.AddTagInt64(ov::tag::OVE_IDSAVE, saveId_->GetCheck() ? 1 : 0);
    p.AddTagInt64(ov::tag::OVE_AUTOLOGIN, autoLogin_->GetCheck() ? 1 : 0);
    // The data of an automatic login after a restart by the user interface.
    SetConfigText("RE_ID", userId_->text());
    // The RE_ tags are written whatever the boxes say; the boxes only decide which OVE_ tags the
    // frame keeps. The frame removes the RE_ tags again in SaveAndClose.
    SetConfigText("RE_PWD", password_->text());
    SetConfigText("RE_CERT", certPassword_->text());
    // Set before the packet goes out, so that a fill timer firing from here on returns early.
    // LoginFailed clears it.
    loginSubmitted_ = true;
    // The frame takes the three texts out of the packet and starts its own 1000 ms timer, which
    // then connects to the broker.
    ovp::Send<ov::link::EngineLoginSubmit>(frame_, ov::link::kLoginSubmit, p);
}

void CChildView::OnAccount()
{
    const QString account = accounts_->currentText();
    const QString password = accountPassword_->text();
    if (password.isEmpty()) {
        accountPassword_->setFocus();
        return;
    }
    ov::EnginePacket p(ov::kind::kAccountForm);
    p.SetFreeTag(ov::tag::ACCT, ovp::QStringToCp949(account));
    p.SetFreeTag(ov::tag::ACCTPWD, ovp::QStringToCp949(password));
    p.AddTagInt64(ov::tag::SAVEYN, saveAccountPassword_->GetCheck() ? 1 : 0);
    // In a restart run the RE_ACCTPWD already in the configuration is left as it is.
    if (!app_.Restart())
        SetConfigText("RE_ACCTPWD", password);
    ovp::Send<ov::link::EngineLoginSubmit>(frame_, ov::link::kAccountSubmit, p);
}

void CChildView::SetAccounts(const std::vector<std::string>& accounts)
{
    accounts_->clear();
    for (const std::string& a : accounts)
        accounts_->addItem(ovp::Cp949ToQString(a));
}

void CChildView::ShowAccountPage()
{
    // Set first: paintEvent chooses the bitmap by it, and a fill timer still pending finds it and
    // leaves the hidden login page alone.
    accountPage_ = true;
    for (QWidget* w : std::initializer_list<QWidget*>{userId_, password_, certPassword_, saveId_, autoLogin_, login_})
        w->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{accounts_, accountPassword_, saveAccountPassword_, register_})
        w->show();
    if (accounts_->count() > 0) {
        // The first account is the fallback; findText gives -1 when the saved account is not in
        // this login's list, and the first then stays chosen.
        accounts_->setCurrentIndex(0);
        const int saved =
            accounts_->findText(ovp::Cp949ToQString(app_.Config().GetTag(ov::tag::ACCT)), Qt::MatchExactly);
        if (saved >= 0)
            accounts_->setCurrentIndex(saved);
    }
    // Tested before the two automatic submits, so a refused password is not sent again without the
    // user.
    if (accountRefused_) {
        FocusAccountPassword();
    } else if (app_.Restart()) {
        accountPassword_->setText(ovp::Cp949ToQString(ConfigText("RE_ACCTPWD")));
        OnAccount();
    } else {
        accountPassword_->setText(ovp::Cp949ToQString(ConfigText("ACCTPWD")));
        if (!accountPassword_->text().isEmpty()) {
            // The tick must precede the submit: OnAccount sends it as SAVEYN, and with 0 the frame
            // would remove the saved ACCTPWD from the configuration.
            saveAccountPassword_->SetCheck(true);
            OnAccount();
        }
    }
    repaint();
}

void CChildView::AccountRefused()
{
    // The frame calls this before ShowAccountPage, which reads the flag. Nothing in this class
    // sets it back, so it holds for the life of the view.
    accountRefused_ = true;
    app_.Config().RemoveTag(ov::tag::RE_ACCTPWD);
}

void CChildView::FocusAccountPassword()
{
    accountPassword_->clear();
    accountPassword_->setFocus();
}

void CChildView::HideLoginEdits(bool hide)
{
    // The hidden state is also a signal: eventFilter looks at the certificate edit to decide
    // whether Enter may submit a login.
    for (ov::COVEdit* e : {userId_, password_, certPassword_})
        e->setVisible(!hide);
}

void CChildView::OnTimer()
{
    // The timer would otherwise repeat. It is stopped before the early return, so each ArmFill
    // gives one fill at most.
    KillTimer(kTimerFill);
    if (loginSubmitted_ || accountPage_)
        return;
    ov::EnginePacket& config = app_.Config();
    if (app_.Restart()) {
        if (config.GetTag(ov::tag::RE_ID).empty()) {
            // A restart without a stored id becomes an ordinary start: control goes on to the OVE_
            // tags below.
            app_.ClearRestart();
        } else {
            autoLogin_->SetCheck(true);
            userId_->setText(ovp::Cp949ToQString(ConfigText("RE_ID")));
            password_->setText(ovp::Cp949ToQString(ConfigText("RE_PWD")));
            certPassword_->setText(ovp::Cp949ToQString(ConfigText("RE_CERT")));
            HideLoginEdits(true);
            // repaint draws at once, where update would wait for the event loop, so the banner is
            // on screen before the submit runs.
            repaint();
            OnLogin();
            return;
        }
    }
    // An automatic login needs all three texts. With one missing the tag is dropped, and the read
    // further down gets its default 0 and shows the page for typing.
    if (config.GetTag(ov::tag::OVE_ID).empty() || config.GetTag(ov::tag::OVE_PWD).empty() ||
        config.GetTag(ov::tag::OVE_CERT).empty())
        config.RemoveTag(ov::tag::OVE_AUTOLOGIN);
    userId_->setText(ovp::Cp949ToQString(ConfigText("OVE_ID")));
    if (!userId_->text().isEmpty())
        saveId_->SetCheck(true);
    password_->setText(ovp::Cp949ToQString(ConfigText("OVE_PWD")));
    certPassword_->setText(ovp::Cp949ToQString(ConfigText("OVE_CERT")));
    if (config.GetTagInt64(ov::tag::OVE_AUTOLOGIN, 0) == 1) {
        autoLogin_->SetCheck(true);
        HideLoginEdits(true);
        repaint();
        OnLogin();
    } else {
        // Also undoes an earlier automatic attempt: a box left ticked would keep the banner over
        // the edits.
        autoLogin_->SetCheck(false);
        HideLoginEdits(false);
        repaint();
    }
}

bool CChildView::BannerShown() const
{
    // isHidden tells only whether the edit itself was hidden, whatever the state of its parents.
    // On the account page it is false, so a box still ticked draws no banner there.
    return autoLogin_->GetCheck() && accountPassword_->isHidden();
}

void CChildView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(rect(), EngineResources().Bitmap(accountPage_ ? IDB_ACCOUNT_PAGE : IDB_LOGIN_PAGE));
    if (BannerShown()) {
        p.fillRect(kBanner, kBannerBack);
        p.setPen(QColor(0, 0, 0));
        // The LOGIN button stands on the banner's right: the text is centred in what it leaves.
        QRect text = kBanner;
        // The button's x is 327, so the text's right edge becomes 326 and the text is centred in
        // 157 of the banner's 245 pixels.
        if (!login_->isHidden())
            text.setRight(login_->x() - 1);
        p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("자동로그인 중..."));
    }
}

void CChildView::mousePressEvent(QMouseEvent* event)
{
    // The frame has no caption: a press on the view itself drags it.
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

// Sees the events of the view and of the controls it was installed on. Returning true stops the
// event there; all other events go on to the base class.
bool CChildView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            // The tray menu's exit: the frame asks before it ends.
            ovp::Post<ov::link::EngineCommand>(frame_, ov::link::ID_APP_EXIT);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // While an automatic login hides the edits, Enter submits nothing. A submit takes
            // the key: the control's parent (this view) must not see it a second time.
            if (!certPassword_->isHidden()) {
                OnLogin();
                return true;
            }
            // On the account page the login edits are hidden, so Enter comes past the first test
            // to this one. With both edits hidden, as during an automatic login, neither applies.
            if (!accountPassword_->isHidden()) {
                OnAccount();
                return true;
            }
        }
    }
    return WidgetWindow::eventFilter(watched, event);
}

}  // namespace ove
