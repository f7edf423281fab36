#pragma once
// The log popup: every line of the log strip in a grid (kind 1, sub-type 3022: "@OV", "시간",
// "내용" unless a layout file says otherwise; "내용" takes the width the popup leaves it), oldest
// first, under the caption "로그상세". It only reads the strip's lines, which may grow while it is
// open: timer 14545 refills the grid once a second when their count changed. Modal over the
// strip; GUI thread only.
#include <filesystem>
#include <memory>
#include <vector>

#include "common/packet/Packet.h"
#include "common/ui/CBasePopWnd.h"

namespace ov::grid {
class COVListCtrl;
class GridHub;
}  // namespace ov::grid

namespace ovui {

class CPopLog : public ov::CBasePopWnd {
public:
    static constexpr int kGridId = 101;
    static constexpr ovp::UINT_PTR kRefillTimer = 14545;

    explicit CPopLog(std::filesystem::path layoutFolder = {});
    ~CPopLog() override;

    // Keeps the entries (borrowed; the strip's) and runs the popup modally on the packet.
    virtual int RunModal(ov::Packet& packet, QWidget* parent, const std::vector<std::unique_ptr<ov::Packet>>& entries);

    bool CreatePopup(const QRect& rect, QWidget* parent, std::string_view name) override;
    ov::grid::COVListCtrl* Grid() const { return grid_; }
    std::size_t FilledCount() const { return filled_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // The narrowest "내용" gets when the popup is narrowed: the default column's width.
    static constexpr int kContentMinWidth = 300;

    void Fill();
    void FitContentColumn();

    std::filesystem::path layoutFolder_;
    std::unique_ptr<ov::grid::GridHub> hub_;
    ov::grid::COVListCtrl* grid_ = nullptr;
    const std::vector<std::unique_ptr<ov::Packet>>* entries_ = nullptr;
    std::size_t filled_ = 0;
};

}  // namespace ovui
