#include "ui/log/CPopLog.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/grid/GridModel.h"
#include "common/ui/grid/GridRecords.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/window/Messages.h"

namespace ovui {

CPopLog::CPopLog(std::filesystem::path layoutFolder)
    : layoutFolder_(std::move(layoutFolder)), hub_(std::make_unique<ov::grid::NoStocksHub>())
{}

CPopLog::~CPopLog()
{
    KillTimer(kRefillTimer);
}

int CPopLog::RunModal(ov::Packet& packet, QWidget* parent, const std::vector<std::unique_ptr<ov::Packet>>& entries)
{
    entries_ = &entries;
    return DoModalPacket(packet, parent, false);
}

bool CPopLog::CreatePopup(const QRect& rect, QWidget* parent, std::string_view name)
{
    if (!CBasePopWnd::CreatePopup(rect, parent, name))
        return false;
    if (!grid_) {
        grid_ = new ov::grid::COVListCtrl(*hub_, layoutFolder_, this);
        // The list is drawn in the fixed-pitch cut of 굴림: its digits are as narrow as 굴림's,
        // so "hh:mm:ss" fits the 60-pixel time column inside the cell's margins; the face drawn
        // for 굴림 itself has wider digits and cut the seconds off.
        grid_->setFont(ovp::MakeFont(QStringLiteral("굴림체"), 9));
        grid_->Model().kind = 1;
        grid_->SetGridType(ov::grid::kSubLog);
        grid_->setGeometry(bodyRect);
        grid_->show();
        FitContentColumn();
        Fill();
        SetTimer(kRefillTimer, 1000);
    }
    return true;
}

void CPopLog::Fill()
{
    std::vector<ov::grid::RowPtr> rows;
    if (entries_) {
        rows.reserve(entries_->size());
        for (const auto& e : *entries_)
            rows.push_back(ov::grid::MakeRow(ov::grid::LogRow::From(*e)));
        filled_ = entries_->size();
    }
    // Oldest first, as the lines came: no sort is applied to the log.
    grid_->SetRows(std::move(rows), false);
}

ovp::LRESULT CPopLog::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ovp::WM_TIMER && wParam == kRefillTimer) {
        if (entries_ && entries_->size() != filled_ && grid_)
            Fill();
        return 0;
    }
    return CBasePopWnd::WindowProc(msg, wParam, lParam);
}

void CPopLog::paintEvent(QPaintEvent* e)
{
    CBasePopWnd::paintEvent(e);
    QPainter p(this);
    DrawCaption(p, QStringLiteral("로그상세"));
}

void CPopLog::resizeEvent(QResizeEvent* e)
{
    CBasePopWnd::resizeEvent(e);
    if (isMinimized())
        return;
    LayoutCaption();
    if (grid_) {
        grid_->setGeometry(bodyRect);
        FitContentColumn();
    }
}

void CPopLog::FitContentColumn()
{
    // The lines are what the popup is for: "내용" takes the width the other columns leave (room
    // kept for the scroll bar), rather than cutting lines with "…" beside an empty right part.
    ov::grid::GridModel& model = grid_->Model();
    const auto& columns = model.Columns();
    int others = 0, content = -1;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].label == u"내용")
            content = static_cast<int>(i);
        else
            others += columns[i].width;
    }
    if (content < 0)
        return;
    const int room = grid_->width() - grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - others;
    const int width = std::clamp(room, kContentMinWidth, ov::grid::kMaxColumnWidth);
    if (columns[static_cast<std::size_t>(content)].width == width)
        return;
    model.ResizeColumn(content, width);
    grid_->OnHeaderItemChanged();
}

}  // namespace ovui
