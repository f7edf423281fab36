#pragma once
// What the sell and the modify / cancel panels build and do alike: their controls in one look
// (right-aligned frameless edits, flat round buttons, check boxes on the panel's colour), the
// price step of their arrows, and carrying out an order step (the message with its field focused,
// the confirmation, the send). GUI thread only.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include <QColor>
#include <QFont>
#include <QRect>

#include "common/packet/Packet.h"
#include "ui/trading/OrderEntryLink.h"
#include "ui/trading/SellOrder.h"

class QWidget;
class QPainter;

namespace ov {
namespace grid {
class COVListCtrl;
}
namespace picker {
class CStkWnd;
}
class COVEdit;
class COVCheckbox;
class CRoundButton;
class CBasePopWnd;
}  // namespace ov

namespace ovui {

// A rectangle from its left, top, right and bottom edges (right and bottom outside it).
QRect PanelRect(int l, int t, int r, int b);

struct PanelControls {
    QWidget* panel;
    ovp::Hwnd owner;
    QFont font;
    QColor back;

    ov::COVEdit* Edit(const QRect& r) const;
    ov::CRoundButton* Button(const QString& text, int id, const QRect& r, const QColor& face, const QColor& border,
                             const QColor& textColor) const;
    ov::COVCheckbox* Check(const QString& text, int id, const QRect& r, int style) const;
    // The stock pickers of the panel's first row: the code (with its search and drop buttons) at
    // (65, 9)-(162, 29) and the name at (187, 9)-(274, 29), in code mode, in the panel's font;
    // both close their drop lists with the program's others.
    std::pair<ov::picker::CStkWnd*, ov::picker::CStkWnd*> StockPickers(const OrderEntryLink& link) const;
};

// One arrow step of an order price: 5 for an ETF, else the tick of the price in its market; up
// to the upper limit, down to the lower one. A price of 0 first takes `quote` (0 stays 0).
std::int64_t StepOrderPrice(const ov::Packet& stock, std::int64_t price, std::int64_t quote, int direction);

// Carries out a step: a message (none for an empty text) and the field to focus, or the
// confirmation `confirm` runs (1 sends the confirmed packet without its display tags), or the send.
void CarryOrderStep(const OrderStep& step, const OrderEntryLink& link, QWidget* panel, ov::COVEdit* priceField,
                    ov::COVEdit* qtyField, const std::function<int(ov::Packet&)>& confirm);

// The panels' own messages: a command goes to `onCommand`; a stock chosen in a picker goes on to
// the main view; the stock search opens at the code picker and posts the stock found to `self`, as
// the picker does. Anything else goes to `fallback`.
ovp::LRESULT PanelWindowProc(QWidget* panel, ovp::Hwnd self, const OrderEntryLink& link, const QWidget* codeField,
                             const std::function<void(int)>& onCommand, ovp::UINT msg, ovp::WPARAM wParam,
                             ovp::LPARAM lParam, const std::function<ovp::LRESULT()>& fallback);

// The quantity picker opened at the right of `anchor`; 1 when the user picked (its unit "EA" and
// value "VV" in `answer`).
int RunQuantityPopup(QWidget* panel, const QWidget* anchor, ov::Packet& answer);

// The price picker titled `title` over `stock`'s price range around `quote`, opened beside
// `anchor`; the price picked, or nothing when the user cancelled.
std::optional<std::int64_t> RunPricePopup(QWidget* panel, const QWidget* anchor, std::u16string_view title,
                                          const ov::Packet& stock, std::int64_t quote);

// The account lists' row icons (the balance pane's and the modify panel's): the badge strip's 15
// images, 30 pixels wide and as high as the strip, white transparent, as the list's small and
// normal images.
void SetBadgeImages(ov::grid::COVListCtrl& list);

// The label boxes down the panel's left edge, 29 pixels apart from y 8.
void PaintPanelLabels(QPainter& p, const QColor& fill, std::initializer_list<const char*> labels);

}  // namespace ovui
