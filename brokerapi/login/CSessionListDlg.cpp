/*
 * Lists the open sessions found in a server reply and lets the user tick those to be ended. The
 * constructor parses the reply into rows_ and adds one tree item per row in the same order; that
 * shared index leads from a ticked item back to the raw bytes. Confirming packs the chosen rows
 * into a close list, posts it to the opener and ends the dialog with IDOK; cancelling ends it with
 * IDCANCEL and posts nothing.
 */
#include "brokerapi/login/CSessionListDlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "platform/shell/DialogService.h"
#include "platform/shell/MessageBoxCodes.h"
#include "platform/text/Codepage.h"
#include "platform/text/QtText.h"
#include "platform/window/Window.h"

namespace vexa {
namespace {

// One entry is date (8), session key (6), time (6) and address (15), 35 bytes in all.
constexpr std::size_t kEntry = 35;
constexpr std::size_t kFirstEntry = 65;

// Blanks first, then the text cut to n bytes. No terminating zero is added, so readers must go by
// the field's width.
void Put(char* dst, std::size_t n, const std::string& v)
{
    std::memset(dst, ' ', n);
    std::memcpy(dst, v.data(), std::min(n, v.size()));
}

}  // namespace

std::vector<CSessionListDlg::Row> CSessionListDlg::ParseRows(std::string_view reply)
{
    std::size_t count = 0;
    // Takes at most five digits, bytes 10 to 14, and stops at the first other byte, so the number
    // cannot overflow.
    for (std::size_t i = 10; i < reply.size() && i < 15 && reply[i] >= '0' && reply[i] <= '9'; ++i)
        count = count * 10 + std::size_t(reply[i] - '0');
    // The size test keeps the unsigned subtraction from wrapping. A 140-byte reply holds (140 -
    // 65) / 35 = 2 whole entries, so a stated count of 5 gives two rows.
    const std::size_t present = reply.size() > kFirstEntry ? (reply.size() - kFirstEntry) / kEntry : 0;
    count = std::min({count, present, std::size_t(1000)});
    std::vector<Row> rows;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view e = reply.substr(kFirstEntry + i * kEntry, kEntry);
        rows.push_back({std::string(e.substr(0, 8)), std::string(e.substr(8, 6)), std::string(e.substr(14, 6)),
                        std::string(e.substr(20, 15))});
    }
    return rows;
}

std::unique_ptr<SessionCloseList> CSessionListDlg::BuildCloseList(const std::vector<Row>& rows)
{
    auto list = std::make_unique<SessionCloseList>();
    for (const auto& r : rows) {
        if (list->count >= 1000)
            break;
        SessionEntry& e = list->entries[list->count++];
        Put(e.sessionKey, sizeof e.sessionKey, r.sessionKey);
        // The separate date (8) and time (6) become one 14-byte text, the length CloseConfirmBlock
        // reads.
        Put(e.loginDateTime, sizeof e.loginDateTime, r.date + r.time);
        Put(e.pcAddress, sizeof e.pcAddress, r.pcAddress);
    }
    return list;
}

CSessionListDlg::CSessionListDlg(std::string_view reply, int maxSessions, ovp::Hwnd opener, QWidget* parent)
    : ovp::WidgetWindow("API 접속 리스트", {}, parent), rows_(ParseRows(reply)), opener_(opener)
{
    setObjectName("CSessionListDlg");
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    auto* limit =
        new QLabel(QString::fromUtf8("동일 ID당 'API 접속 허용 횟수'는 최대 %1개 입니다.").arg(maxSessions), this);
    limit->setObjectName("13008");
    auto* hint = new QLabel(QString::fromUtf8("현재 접속중인 정보를 리스트창에서 확인하신 후,"), this);
    hint->setObjectName("13007");
    list_ = new QTreeWidget(this);
    list_->setObjectName("13004");
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setHeaderLabels({QString(), QString::fromUtf8("접속일자"), QString::fromUtf8("세션키"),
                            QString::fromUtf8("접속시각(시분초)"), QString::fromUtf8("PCIP")});
    const int widths[] = {20, 96, 0, 144, 144};
    for (int c = 0; c < 5; ++c) {
        list_->setColumnWidth(c, widths[c]);
        list_->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    }
    list_->setColumnHidden(2, true);
    // Items must stay in rows_ order, unsorted, because forceCloseAndLogin uses an item's position
    // as the index into rows_. The CP949 conversion here is for display only.
    for (const auto& r : rows_) {
        auto* item =
            new QTreeWidgetItem(list_, {QString(), ovp::Cp949ToQString(r.date), ovp::Cp949ToQString(r.sessionKey),
                                        ovp::Cp949ToQString(r.time), ovp::Cp949ToQString(r.pcAddress)});
        item->setCheckState(0, Qt::Unchecked);
        for (int c = 1; c < 5; ++c)
            item->setTextAlignment(c, Qt::AlignCenter);
    }
    auto* ok = new QPushButton(QString::fromUtf8("선택 접속 강제종료 후 로그인"), this);
    ok->setObjectName("13005");
    auto* cancel = new QPushButton(QString::fromUtf8("로그인 취소"), this);
    cancel->setObjectName("13006");
    connect(ok, &QPushButton::clicked, this, [this] { forceCloseAndLogin(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancelLogin(); });
    layout->addWidget(limit);
    layout->addWidget(hint);
    layout->addWidget(list_);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    resize(560, 360);
}

void CSessionListDlg::setChecked(int row, bool checked)
{
    // topLevelItem returns null for a row out of range, so such a call changes nothing.
    if (auto* item = list_->topLevelItem(row))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void CSessionListDlg::forceCloseAndLogin()
{
    std::vector<Row> chosen;
    for (int i = 0; i < list_->topLevelItemCount() && i < int(rows_.size()); ++i)
        if (list_->topLevelItem(i)->checkState(0) == Qt::Checked)
            chosen.push_back(rows_[std::size_t(i)]);
    if (chosen.empty()) {
        ovp::CurrentDialogService().messageBox(this, QString::fromUtf8("선택된 정보가 없습니다!"), windowTitle(),
                                               ovp::MB_OK);
        return;
    }
    // The list is handed over as a unique_ptr, so the dialog keeps no hold on it. It is built from
    // rows_, with the reply's original bytes rather than the displayed text.
    ovp::Post<HnxForceClose>(opener_, 0, BuildCloseList(chosen));
    ovp::CurrentDialogService().endModal(*this, ovp::IDOK);
}

void CSessionListDlg::cancelLogin()
{
    ovp::CurrentDialogService().endModal(*this, ovp::IDCANCEL);
}

}  // namespace vexa
