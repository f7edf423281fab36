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
#include "ui/trading/OrderEntryHosts.h"
#include "ui/trading/SellOrder.h"

class QLineEdit;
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
    std::pair<ov::picker::CStkWnd*, ov::picker::CStkWnd*> StockPickers(OrderScreenHost& screen) const;
};

// One arrow step of an order price: 5 for an ETF, else the tick of the price in its market; up
// to the upper limit, down to the lower one. A price of 0 first takes `quote` (0 stays 0).
// Whether an order may go for the panel's stock: only while its pickers show that stock's code
// and name. A code that names no stock is `unknown` (the panel then clears itself); the message
// tells the user either way.
struct PanelStockCheck {
    bool shown = false;
    bool unknown = false;
    std::u16string message;
};
PanelStockCheck CheckPanelStock(std::u16string_view codeText, std::u16string_view nameText, const ov::Packet* stock,
                                OrderStocksHost& stocks);
// Whether an order may go for the panel's stock (CheckPanelStock on its pickers' texts); otherwise
// the user is told, and a code of no stock clears the panel first (`clear`).
bool PanelStockShown(QWidget* panel, OrderStocksHost& stocks, OrderPopupsHost& popups,
                     const ov::picker::CStkWnd* codePicker, const ov::picker::CStkWnd* namePicker,
                     const ov::Packet* stock, const std::function<void()>& clear);
// Watches a panel's code picker: a whole code (six characters) that names no stock calls
// `clear` at once and then tells the user.
void WatchUnknownCodes(QWidget* panel, ov::picker::CStkWnd* codePicker, OrderStocksHost& stocks,
                       OrderPopupsHost& popups, std::function<void()> clear);
// The holding the order pages show for the panel's stock, read afresh from the engine link's
// balances: the one the main view chose when it is this stock's, else this stock's first; the
// view's copy only when the link keeps no balances. Never another stock's holding.
std::optional<CJanData> PanelHolding(OrderScreenHost& screen, OrderAccountHost& account, const ov::Packet* stock);
// The holding's profit rate in percent at the live price: the book's current price (it shows the
// panel's stock), else the holding's own quote; none without an average price or a price.
std::optional<double> HoldingRate(const CJanData& holding, OrderScreenHost& screen);
// The stock's automatic and close-price trading records as the engine link has them now (copies:
// the link replaces its lists while a panel shows them); none without a stock.
void ReadTradingRecords(OrderAccountHost& account, const ov::Packet* stock, std::optional<CMMData>& autoTrade,
                        std::optional<CMMData>& closeTrade);
// A panel's information area: the holding ("보유정보") and the trading rows.
QRect HoldInfoRect(const QWidget* panel);
// The lines beside "자동매매" and "종가매매" of a page's holding area: the automatic buy's range
// and shares bought of its target, the close-price buy's days and shares. `cell` draws one text
// (x, y, width, text, colour, alignment).
using HoldCell = std::function<void(int x, int y, int w, const QString& text, const QColor& colour, int align)>;
void DrawTradingRows(const HoldCell& cell, const std::optional<CMMData>& autoTrade,
                     const std::optional<CMMData>& closeTrade);

// The message box with its confirm button alone, titled "주문에러".
void SayOrderError(OrderPopupsHost& popups, QWidget* panel, const std::u16string& text);

// A price typed into `field` takes the separators the rest of the screen writes prices with, as
// it is typed ("47400" reads "47,400"), the caret staying among the same digits; what is not a
// price an order would take stays as typed.
void KeepPriceSeparators(QLineEdit* field);

std::int64_t StepOrderPrice(const ov::Packet& stock, std::int64_t price, std::int64_t quote, int direction);

// Carries out a step: a message (none for an empty text) and the field to focus, or the
// confirmation `confirm` runs (1 sends the confirmed packet without its display tags), or the send.
void CarryOrderStep(const OrderStep& step, OrderAccountHost& account, OrderPopupsHost& popups, QWidget* panel,
                    ov::COVEdit* priceField, ov::COVEdit* qtyField, const std::function<int(ov::Packet&)>& confirm);

// The panels' own messages: a command goes to `onCommand`; a stock chosen in a picker goes on to
// the main view; the stock search opens at the code picker and posts the stock found to `self`, as
// the picker does. Anything else goes to `fallback`.
ovp::LRESULT PanelWindowProc(QWidget* panel, ovp::Hwnd self, OrderStocksHost& stocks, OrderScreenHost& screen,
                             OrderPopupsHost& popups, const QWidget* codeField,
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

// The label boxes down a column of the panel, 29 pixels apart from `from` (the left edge at y 8
// unless told).
void PaintPanelLabels(QPainter& p, const QColor& fill, std::initializer_list<const char*> labels,
                      QPoint from = QPoint(5, 8));

}  // namespace ovui
