#pragma once
// The quantity picker "수량선택": 48 presets in three groups (shares, percentages, won amounts).
// A click on a preset ends it with result 1, EA = "JU", "BJ" or "WON" and VV = the preset's value
// in the caller's packet; ESC or the close button give 2. "편집" makes the presets editable (each
// typed value is kept in its group's range as the key comes up), "완료" stores them in myju.pkt.
// Built on the caller's stack and run with DoModalPacket; GUI thread only.
#include <array>
#include <filesystem>

#include <QRect>

#include "common/ui/CBasePopWnd.h"
#include "ui/trading/QuantityPresets.h"

namespace ov {
class COVEdit;
class CBitButton;
}  // namespace ov

namespace ovui {

class CPopJU : public ov::CBasePopWnd {
public:
    static constexpr int kDoneId = 401;
    static constexpr int kEditId = 402;
    static constexpr ovp::UINT_PTR kHoverTimer = 10101;

    // `presetFile`: myju.pkt in the program folder unless a caller (a test) names another.
    explicit CPopJU(std::filesystem::path presetFile = {});
    ~CPopJU() override;

    void OnEditPresets();
    void OnSavePresets();
    // A click at a client point: outside edit mode, a preset there is chosen.
    void ClickAt(const QPoint& p);

    ov::COVEdit* Edit(int i) const { return edits_[static_cast<std::size_t>(i)]; }
    QRect Cell(int i) const { return cells_[static_cast<std::size_t>(i)]; }
    bool Editing() const { return editMode_ != 0; }
    const QuantityPresets& Presets() const { return presets_; }
    ov::CBitButton* DoneButton() const { return done_; }
    ov::CBitButton* EditButton() const { return editButton_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int CellAt(const QPoint& p) const;
    void TrackHover();
    void Choose(int i);

    std::filesystem::path file_;
    QuantityPresets presets_;
    std::array<ov::COVEdit*, QuantityPresets::kCount> edits_{};
    std::array<QRect, QuantityPresets::kCount> cells_{};
    ov::CBitButton* done_;
    ov::CBitButton* editButton_;
    int editMode_ = 0;
    QRect hover_;
};

}  // namespace ovui
