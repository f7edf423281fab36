#pragma once
// The engine's login view, the only thing its frame shows until the account is confirmed: a login
// page (broker id, password, certificate password, "아이디저장", "자동로그인", LOGIN) and an account
// page (account list, account password, "거래비밀번호저장", "등록"), each drawn on its bitmap. It
// fills itself from the configuration packet on timer 10111, logs in by itself when the automatic
// login or a restart asks for it, and hands every submit to the frame as a packet sent with
// EngineLoginSubmit (wParam kLoginSubmit, kAccountSubmit). GUI thread only.
#include <string>
#include <vector>

#include "common/ui/CBitButton.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/COVComboBox.h"
#include "common/ui/COVEdit.h"
#include "platform/window/WidgetWindow.h"

namespace ove {

class FrameApp;

class CChildView final : public ovp::WidgetWindow {
public:
    static constexpr ovp::UINT_PTR kTimerFill = 10111;
    enum ControlId {
        IDC_USER_ID = 101,
        IDC_PASSWORD = 102,
        IDC_CERT_PASSWORD = 103,
        IDC_LOGIN = 104,
        IDC_SAVE_ID = 105,
        IDC_AUTO_LOGIN = 106,
        IDC_ACCOUNTS = 107,
        IDC_ACCOUNT_PASSWORD = 108,
        IDC_SAVE_ACCOUNT_PASSWORD = 109,
        IDC_REGISTER = 110,
    };
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 360;

    // A child of `parent` (the frame's widget) covering its client area; submits go to `frame`.
    // Timer 10111 is started with 500 ms, as on creation.
    CChildView(QWidget* parent, ovp::Hwnd frame, FrameApp& app);

    // The login submit (LOGIN, Enter on the login page) and the account submit ("등록", Enter on
    // the account page); an empty field is not submitted and gets the focus.
    void OnLogin();
    void OnAccount();
    // After a successful broker login: the account page, the saved account chosen, a saved or
    // restart account password submitted.
    void ShowAccountPage();
    // The accounts of the login, in the library's order (the list is replaced, not appended to).
    void SetAccounts(const std::vector<std::string>& accounts);
    // Empties the account password and gives it the focus (a wrong account password).
    void FocusAccountPassword();
    // The broker refused the account password: the page never submits a saved or restart password
    // by itself again (each refusal counts towards locking the account); the user types it.
    void AccountRefused();
    // Arms timer 10111: the fields are filled again from the configuration.
    void ArmFill(unsigned ms) { SetTimer(kTimerFill, ms); }
    // The broker refused the login: the login page fills again in 500 ms for a login by hand.
    void LoginFailed()
    {
        loginSubmitted_ = false;
        ArmFill(500);
    }

    bool OnAccountPage() const { return accountPage_; }
    ov::COVEdit& Edit(ControlId id);
    ov::COVCheckbox& CheckBox(ControlId id);
    ov::COVComboBox& Accounts() { return *accounts_; }
    ov::CBitButton& Button(ControlId id) { return id == IDC_LOGIN ? *login_ : *register_; }
    // The banner "자동로그인 중..." is drawn now.
    bool BannerShown() const;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTimer();
    void HideLoginEdits(bool hide);
    // The texts of the configuration are CP949 free text; the controls show Unicode.
    std::string ConfigText(const char* tag) const;
    void SetConfigText(const char* tag, const QString& text);

    ovp::Hwnd frame_;
    FrameApp& app_;
    bool accountPage_ = false;
    // A login went out and was not refused: a later fill (the relay's logon reply after a
    // reconnect, the creation's timer after the reply's) neither refills nor logs in again.
    bool loginSubmitted_ = false;
    bool accountRefused_ = false;
    ov::COVEdit* userId_;
    ov::COVEdit* password_;
    ov::COVEdit* certPassword_;
    ov::COVCheckbox* saveId_;
    ov::COVCheckbox* autoLogin_;
    ov::CBitButton* login_;
    ov::COVComboBox* accounts_;
    ov::COVEdit* accountPassword_;
    ov::CBitButton* register_;
    ov::COVCheckbox* saveAccountPassword_;
};

}  // namespace ove
