/*
 * Builds and shows the certificate error dialogs, with all wording chosen by a type from 0 to 4.
 * Show reads the call-centre number, constructs the widget from Caption and Lines, runs it modally
 * and opens the guide page for two of the three buttons. The buttons end the modal loop with their
 * result code, which Show also returns to its caller.
 */
#include "brokerapi/login/CCertErrorDlg.h"

#include <cstdio>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/files/IniFile.h"
#include "platform/shell/DialogService.h"
#include "platform/shell/UrlOpener.h"

namespace vexa {
namespace {

// These tables are indexed by dialog type, so their entries must stay in the same order as the
// cases in Lines.
constexpr int kResources[5] = {171, 133, 172, 173, 174};
constexpr int kFirstButton[5] = {1032, 1029, 1035, 1038, 1041};

const char* const kCaptions[5] = {"인증서 신규 발급", "전자서명 비밀번호 입력 오류", "인증서 검증 오류",
                                  "전자서명 비밀번호 5회 입력 오류", "인증서 발급"};
const char* const kFirstLines[5] = {
    "고객님의 PC에 온라인증권거래에 사용할 인증서가 없습니다.", "입력하신 전자서명비밀번호가 맞지 않습니다.",
    "사용하신 인증서는 유효하지 않은 인증서입니다.", "전자서명 비밀번호가 5회 이상 일치하지 않으므로 고객님의 해당",
    "고객님의 PC에 온라인증권거래에 사용할 인증서가 없습니다."};

}  // namespace

std::string CCertErrorDlg::Caption(int type)
{
    // A type outside 0 to 4 gives an empty caption; Lines likewise gives no lines, and the object
    // names fall back to 0.
    return type >= 0 && type < 5 ? kCaptions[type] : "";
}

std::vector<std::string> CCertErrorDlg::Lines(int type, int count, const std::string& callCentre)
{
    const std::string centre = "콜센터(" + callCentre + ")";
    switch (type) {
    // Types 0 and 4 show the same text and differ only in caption and object names.
    case 0:
    case 4:
        return {kFirstLines[type],
                "인증서가 저장된 플로피디스크 또는 스마트카드, USB키 등이",
                "있으신 경우, 해당 저장매체를 이용하시기 바랍니다.",
                "기타 궁금하신 사항은 콜센터로 문의하시기 바랍니다.",
                centre,
                "고객님의 PC에 저장된 인증서가 없으시거나 인증서가 저장된",
                "저장매체가 없으시면 콜센터를 통해서 신원을 확인하신 후",
                "인증서를 재발급 받으시기 바랍니다."};
    // Only this type uses count. Its line must stay second, because the constructor names the
    // label at index 1.
    case 1: {
        char times[64];
        std::snprintf(times, sizeof times, "( %d 회 오류 )", count);
        return {kFirstLines[1],
                times,
                "계속해서 5회 이상 전자서명비밀번호가 맞지 않는 경우",
                "더 이상 전자서명을 수행할 수 없습니다.",
                "기타 궁금하신 사항은 콜센터로 문의하시기 바랍니다.",
                centre};
    }
    case 2:
        return {kFirstLines[2],
                "유효한 인증서가 저장된 플로피디스크 또는 스마트카드,  USB키",
                "등이 있으신 경우, 해당 저장매체를 이용하시기 바랍니다.",
                "기타 궁금하신 사항은 콜센터로 문의하시기 바랍니다.",
                centre,
                "고객님의 PC에 저장된 유효한 인증서가 없으시거나 인증서가 ",
                "저장된 저장매체가 없으시면 콜센터를 통해서 신원을 확인하신 후",
                "인증서를 재발급 받으시기 바랍니다."};
    case 3:
        return {kFirstLines[3],
                "인증서는 사용이 불가하며, 증권회사 등 거래하시는 사이트의 ",
                "신원확인 절차를 통하여 인증서를 재발급 받으셔야 합니다.",
                "기타 궁금하신 사항은 콜센터로 문의하시기 바랍니다.",
                centre,
                "재발급시에는 고객님이 원하시는 대로 전자서명 비밀번호를",
                "새롭게 정하실 수도 있습니다."};
    default:
        return {};
    }
}

CCertErrorDlg::CCertErrorDlg(int type, int count, const std::string& callCentre, QWidget* parent) : QWidget(parent)
{
    // The object names carry fixed numbers by which the widgets can be found: type 1 gives
    // "CCertErrorDlg.133".
    setObjectName(QString("CCertErrorDlg.%1").arg(type >= 0 && type < 5 ? kResources[type] : 0));
    setWindowTitle(QString::fromUtf8(Caption(type)));
    auto* layout = new QVBoxLayout(this);
    int line = 0;
    for (const auto& text : Lines(type, count, callCentre)) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        if (type == 1 && line == 1)
            label->setObjectName("1028");
        layout->addWidget(label);
        ++line;
    }
    auto* buttons = new QHBoxLayout;
    const char* names[3] = {"닫기", "재발급", "타기관 인증서 등록"};
    const int results[3] = {kClose, kReissue, kOtherInstitution};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(names[i]), this);
        // The three buttons are numbered upwards from the type's first number: type 1 gives 1029,
        // 1030 and 1031, next to 1028 for its count line.
        b->setObjectName(QString::number((type >= 0 && type < 5 ? kFirstButton[type] : 0) + i));
        // Copied for the lambda to capture by value, since results is gone once the constructor
        // returns.
        const int result = results[i];
        connect(b, &QPushButton::clicked, this,
                [this, result] { ovp::CurrentDialogService().endModal(*this, result); });
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
}

int CCertErrorDlg::Show(int type, int count, const std::filesystem::path& iniFile)
{
    const std::string centre = ovp::IniFile::GetString(iniFile, "CERT", "CALL_CENTER", "1588-0000");
    CCertErrorDlg dlg(type, count, centre);
    const int result = ovp::CurrentDialogService().runModal(dlg);
    // Closing the dialog opens nothing, and neither does an empty GUIDE_URL.
    if (result == kReissue || result == kOtherInstitution) {
        const std::string url = ovp::IniFile::GetString(iniFile, "CERT", "GUIDE_URL", "");
        if (!url.empty())
            ovp::CurrentUrlOpener().openUrl(QString::fromStdString(url));
    }
    return result;
}

}  // namespace vexa
