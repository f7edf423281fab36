/*
 * Turns notice and version data into UTF-8 text and shows it in a read-only box whose button,
 * window flags and closing depend on the mode given at construction. The static builders work on
 * their arguments alone, so a text can be built first and passed to setText later. The
 * server-notice builder converts from CP949; the other two copy their input bytes as they are, so
 * those must already be UTF-8.
 */
#include "brokerapi/login/CNoticeDlg.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/shell/DialogService.h"
#include "platform/text/Codepage.h"

namespace vexa {
namespace {

constexpr std::string_view kRule =
    "--------------------------------------------------------------------------------------";

std::string TrimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return std::string(s);
}

// An offset past the end would make substr throw, so such a field comes back empty instead. The
// result points into data and must not outlive it.
std::string_view Field(std::string_view data, std::size_t offset, std::size_t size)
{
    if (offset >= data.size())
        return {};
    return data.substr(offset, std::min(size, data.size() - offset));
}

// Fills each "%s" from left to right. Inserted values are not scanned again, so a "%s" inside a
// notice's content stays as text; markers left when the values run out are copied as they stand.
std::string Replace(std::string pattern, std::initializer_list<std::string_view> values)
{
    std::string out;
    auto it = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && it != values.end()) {
            out += *it++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace

CNoticeDlg::CNoticeDlg(Mode mode, QWidget* parent) : ovp::WidgetWindow("공지", {}, parent), mode_(mode)
{
    setObjectName("CNoticeDlg");
    auto* layout = new QVBoxLayout(this);
    field_ = new QPlainTextEdit(this);
    field_->setObjectName("13001");
    field_->setReadOnly(true);
    close_ = new QPushButton(QString::fromUtf8("닫기"), this);
    layout->addWidget(field_);
    layout->addWidget(close_);
    if (mode == ServerNotice) {
        setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // This mode connects no click handler, so the button is taken out of use altogether.
        close_->hide();
        close_->setEnabled(false);
    } else {
        SetWindowText(mode == Notice ? "공지 사항" : "버전 정보");
        connect(close_, &QPushButton::clicked, this, [this] { ovp::CurrentDialogService().endModal(*this, 2); });
    }
    resize(520, mode == ServerNotice ? 330 : 300);
}

void CNoticeDlg::setText(const std::string& utf8)
{
    field_->setPlainText(QString::fromUtf8(utf8));
}

std::string CNoticeDlg::text() const
{
    return field_->toPlainText().toStdString();
}

void CNoticeDlg::closeEvent(QCloseEvent* event)
{
    if (mode_ == ServerNotice) {  // the popup is kept for the next notice
        hide();
        event->ignore();
        return;
    }
    ovp::WidgetWindow::closeEvent(event);
}

std::string CNoticeDlg::NoticeText(std::string_view title, std::string_view date, std::string_view content)
{
    return Replace(std::string("%s") + std::string(kRule) +
                       "\n\n\n▶ 최신 공지 : %s\n\n▶ 공지 일자 : %s\n\n▶ 공지 내용 \n\n%s\n\n",
                   {"◈ 공지 사항입니다.\n\n\n", title, date, TrimRight(content)});
}

std::string CNoticeDlg::VersionText(int state, std::string_view libraryVersion, std::string_view latest,
                                    std::string_view date, std::string_view content)
{
    static const char* const kFirst[] = {
        "◈ 사용중인 VexaAPI는 [ v%s ] (으)로 최신 버전입니다.\n\n\n",
        "◈ 사용중인 VexaAPI는 [ v%s ] (으)로  로그인 하실 수 없습니다.\n\n◈ 원할한 서비스 이용을 위해 홈페이지에서 "
        "최신 버전을 다운받아 사용하시기 바랍니다.\n\n\n",
        "◈ 사용중인 VexaAPI는 [ v%s ] (으)로  문제가 발생할 수 있습니다.\n\n◈ 원할한 서비스 이용을 위해 홈페이지에서 "
        "최신 버전을 다운받아 사용하시기 바랍니다.\n\n\n",
        "◈ 사용중인 VexaAPI는 [ v%s ] (으)로  개선 기능을 사용할 수 없습니다.\n\n◈ 최신 버전이 업데이트 되었으니 "
        "홈페이지에서 확인해 보시기 바랍니다.\n\n\n",
        "◈ 사용중인 VexaAPI는 [ v%s ] 입니다.\n\n◈ 최신 버전이 업데이트 되었으니 홈페이지에서 확인해 보시기 "
        "바랍니다.\n\n\n",
    };
    // The version is filled in here, and the finished paragraph is then inserted below as a plain
    // value. The range test keeps the index inside kFirst; any other state leaves the paragraph
    // empty.
    const std::string first = state >= 0 && state <= 4 ? Replace(kFirst[state], {libraryVersion}) : std::string();
    return Replace(std::string("%s") + std::string(kRule) +
                       "\n\n\n▶ 최신 버전 : %s\n\n▶ 변경 일자 : %s\n\n▶ 변경 내용 \n\n%s\n\n",
                   {first, latest, date, TrimRight(content)});
}

bool CNoticeDlg::ShowsPopup(std::string_view mstData)
{
    return mstData.size() > 24 && mstData[24] == '2';
}

std::string CNoticeDlg::ServerNoticeText(std::string_view mstData)
{
    const std::string title = TrimRight(Field(mstData, 31, 80));
    std::string rest(Field(mstData, 111, 1500));
    std::string body;
    // Each pass moves one paragraph into body, so "<P>A</P><P>B</P>" puts A and B on lines of
    // their own. Text before an opening tag is dropped, and a last paragraph without a closing tag
    // in the 1500 bytes is left out.
    while (rest.find("</P>") != std::string::npos) {
        if (auto open = rest.find("<P>"); open != std::string::npos)
            rest.erase(0, open + 3);
        const auto end = rest.find("</P>");
        if (end == std::string::npos)
            break;
        body += rest.substr(0, end);
        body += '\n';
        rest.erase(0, end + 3);  // three on from the tag's start, as the broker's popup always did
    }
    // Everything is joined as CP949 and converted once; the rule is plain ASCII, which is the same
    // in both encodings.
    return ovp::Cp949ToUtf8(title + "\n\n" + std::string(kRule) + "\n\n" + body + "\n\n");
}

}  // namespace vexa
