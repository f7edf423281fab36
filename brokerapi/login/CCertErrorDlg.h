#pragma once
// The five dialogs that explain a certificate failure at login (0 no certificate, 1 wrong
// password with the count, 2 invalid certificate, 3 five wrong passwords, 4 certificate to be
// issued), each with close (66), reissue (88) and other institution (99); the last two open the
// broker's certificate guide page. Modal through the platform's dialog service. GUI thread.
#include <filesystem>
#include <string>
#include <vector>

#include <QWidget>

class QLabel;

namespace vexa {

class CCertErrorDlg : public QWidget {
public:
    static constexpr int kClose = 66, kReissue = 88, kOtherInstitution = 99;

    CCertErrorDlg(int type, int wrongPasswordCount, const std::string& callCentre, QWidget* parent = nullptr);

    // The static lines of a dialog type, in order (UTF-8), the call-centre line filled in.
    static std::vector<std::string> Lines(int type, int wrongPasswordCount, const std::string& callCentre);
    static std::string Caption(int type);

    // Shows the dialog of `type` and acts on its result; the guide page and the call-centre
    // number come from VexaAPI.ini [CERT] GUIDE_URL and CALL_CENTER.
    static int Show(int type, int wrongPasswordCount, const std::filesystem::path& iniFile);
};

}  // namespace vexa
