// The certificate-error dialogs on a screen: texts and buttons of each type, the wrong-password
// count in control 1028, the guide page opened by reissue, and a picture of each for a person to
// look at (written to $OV_SCREENSHOT_DIR when that is set).
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "brokerapi/login/CCertErrorDlg.h"
#include "platform/testing/RecordingUrlOpener.h"
#include "platform/testing/ScriptedDialogService.h"

using namespace vexa;

namespace {

TEST(CertErrorDialogs, TextsButtonsAndPictures)
{
    for (int type = 0; type < 5; ++type) {
        CCertErrorDlg dlg(type, 3, "1588-0000");
        EXPECT_EQ(dlg.windowTitle().toStdString(), CCertErrorDlg::Caption(type));
        const auto buttons = dlg.findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 3);
        EXPECT_EQ(buttons[0]->text().toStdString(), "닫기");
        EXPECT_EQ(buttons[2]->text().toStdString(), "타기관 인증서 등록");
        if (type == 1) {
            auto* count = dlg.findChild<QLabel*>("1028");
            ASSERT_NE(count, nullptr);
            EXPECT_EQ(count->text().toStdString(), "( 3 회 오류 )");
            EXPECT_EQ(buttons[0]->objectName().toStdString(), "1029");
        }
        if (const char* out = std::getenv("OV_SCREENSHOT_DIR")) {
            dlg.adjustSize();
            dlg.grab().save(QString("%1/cert_error_%2.png").arg(out).arg(type));
        }
    }
}

TEST(CertErrorDialogs, ReissueOpensTheGuidePage)
{
    const auto ini = std::filesystem::temp_directory_path() / ("cert-dialog-" + std::to_string(::getpid()) + ".ini");
    std::ofstream(ini) << "[CERT]\nGUIDE_URL=https://guide.halden.invalid/cert\n";
    ovp::ScriptedDialogService dialogs;
    ovp::RecordingUrlOpener urls;
    ovp::SetDialogServiceForTesting(&dialogs);
    ovp::SetUrlOpenerForTesting(&urls);
    dialogs.answerModal(CCertErrorDlg::kReissue);
    dialogs.answerModal(CCertErrorDlg::kClose);
    EXPECT_EQ(CCertErrorDlg::Show(2, 0, ini), CCertErrorDlg::kReissue);
    EXPECT_EQ(CCertErrorDlg::Show(2, 0, ini), CCertErrorDlg::kClose);
    ASSERT_EQ(urls.requests().size(), 1u);
    ovp::SetUrlOpenerForTesting(nullptr);
    ovp::SetDialogServiceForTesting(nullptr);
    std::filesystem::remove(ini);
}

}  // namespace
