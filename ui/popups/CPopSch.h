#pragma once
// The stock search popup "종목검색": the user picks one stock from every listed stock, filtered by
// market and searched by name or initial letter. Run modally on the caller's packet (XX, YY place
// it); always 250 x 420. Result 1 leaves the chosen stock's SHCODE in the packet, 2 is the
// caption's exit button. ESC does not cancel it. The list is filled 500 ms after it shows, from
// the stock list it is given. GUI thread only.
#include <functional>
#include <vector>

#include <QFont>

#include "common/ui/CBasePopWnd.h"
#include "ui/popups/StockUniverse.h"

class QTableWidget;

namespace ov {
class COVEdit;
class CRoundButton;
}  // namespace ov

namespace ovui {

class CPopSch : public ov::CBasePopWnd {
public:
    enum : int {
        kAll = 3500,
        kKospi = 3501,
        kKosdaq = 3502,
        kName = 3503,
        kList = 3504,
        kFirstLetter = 3511,
        kLastLetter = 3526,
    };
    static constexpr ovp::UINT_PTR kFillTimer = 101000;

    // `stocks` gives the data hub's name-sorted stock list when the fill timer fires.
    using StockSource = std::function<std::vector<StockUniverse::StockPtr>()>;
    explicit CPopSch(StockSource stocks);

    bool CreatePopup(const QRect& rect, QWidget* parent, std::string_view name) override;
    void ApplyPacket(const ov::Packet& p) override;

    StockUniverse& Universe() { return universe_; }
    ov::COVEdit* NameEdit() const { return name_; }
    QTableWidget* List() const { return list_; }
    ov::CRoundButton* Button(int id) const;

    // What the controls do, for the view and for tests that drive it as a user would.
    void Command(int id);
    // Chooses the current row: its SHCODE into the caller's packet and the popup ends with 1.
    // Nothing with no current row.
    void Choose();

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    void FillList();
    // Shows the universe's selection and current row in the list window.
    void ShowSelection();
    // A key of any control; true when it goes no further.
    bool OnKey(QObject* watched, QEvent* event);

    StockSource stocks_;
    StockUniverse universe_;
    QFont font_;
    ov::COVEdit* name_ = nullptr;
    QTableWidget* list_ = nullptr;
    std::vector<ov::CRoundButton*> buttons_;
    bool showing_ = false;
};

}  // namespace ovui
