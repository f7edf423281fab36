/*
 * Gives order panels their common parts: child controls, stock pickers, the check that the typed
 * stock is the chosen one, holding and trading records, popups and window messages. A picked stock
 * reaches the panel's window procedure as a posted message and is posted on to the main view, so
 * the panel does not change the current stock itself. An order step decided by the caller ends
 * here as a message, a confirmed send or a direct send to the engine. The functions keep no state
 * of their own and work on the hosts, fields and callbacks they are given.
 */
#include "ui/trading/PanelControls.h"

#include <algorithm>
#include <climits>

#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "common/link/WindowMessages.h"
#include "common/numbers/NumberText.h"
#include "common/numbers/TickSize.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CImageList.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/CommaText.h"
#include "common/ui/CommonResources.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/picker/CStkWnd.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"
#include "ui/trading/CPopJU.h"
#include "ui/trading/CPopPrc.h"
#include "ui/trading/OrderLimits.h"

namespace ovui {

QRect PanelRect(int l, int t, int r, int b)
{
    // QRect's corner constructor counts both corners in, hence the -1: PanelRect(65, 9, 162, 29)
    // covers x 65 to 161 and y 9 to 28, a width of 97 and a height of 20.
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

ov::COVEdit* PanelControls::Edit(const QRect& r) const
{
    auto* e = new ov::COVEdit(panel);
    e->setGeometry(r);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setFrame(false);
    e->setFont(font);
    e->SetColors(Qt::white, Qt::black);
    return e;
}

ov::CRoundButton* PanelControls::Button(const QString& text, int id, const QRect& r, const QColor& face,
                                        const QColor& border, const QColor& textColor) const
{
    auto* b = new ov::CRoundButton(text, panel, owner, id);
    b->setGeometry(r);
    b->backColor = face;
    b->borderColor = border;
    b->textColor = textColor;
    b->roundness = 0;
    b->font = font;
    // As a Qt property the id can be read through a plain QWidget pointer, without knowing the
    // button's class.
    b->setProperty("controlId", id);
    return b;
}

ov::COVCheckbox* PanelControls::Check(const QString& text, int id, const QRect& r, int style) const
{
    auto* c = new ov::COVCheckbox(text, panel, owner, id);
    c->setGeometry(r);
    c->backColor = back;
    c->style = style;
    c->font = font;
    return c;
}

std::pair<ov::picker::CStkWnd*, ov::picker::CStkWnd*> PanelControls::StockPickers(OrderScreenHost& screen) const
{
    // Only the code picker is given the search and drop images; the name picker is built with the
    // constructor's defaults.
    auto* code = new ov::picker::CStkWnd(owner, screen.MainFrame(), panel, ov::IDB_PICKER_SEARCH, ov::IDB_PICKER_DROP);
    code->setGeometry(PanelRect(65, 9, 162, 29));
    auto* name = new ov::picker::CStkWnd(owner, screen.MainFrame(), panel);
    name->setGeometry(PanelRect(187, 9, 274, 29));
    for (ov::picker::CStkWnd* picker : {code, name}) {
        picker->codeMode = 1;
        picker->Edit()->setFont(font);
        screen.AddDropdownOwner(picker->handle());
    }
    // Code first, name second: both have the same type, so the compiler would not notice a swap.
    return {code, name};
}

std::int64_t StepOrderPrice(const ov::Packet& stock, std::int64_t price, std::int64_t quote, int direction)
{
    // An empty price starts from the quote and still takes the step, so the first press gives the
    // quote's neighbour, not the quote. With neither price nor quote there is nothing to step
    // from, and the result is 0.
    if (price == 0)
        price = quote;
    if (price == 0)
        return 0;
    const int market = static_cast<int>(stock.GetTagInt64(ov::tag::MARKET, 0));
    const int etf = static_cast<int>(stock.GetTagInt64(ov::tag::ETFGUBUN, 0));
    // The tick functions are given an int, so a larger 64-bit price is held at INT32_MAX instead
    // of wrapping round.
    const int at = static_cast<int>(std::clamp<std::int64_t>(price, 0, INT32_MAX));
    const std::int64_t up = stock.GetTagInt64(ov::tag::UPLMTPRICE, 0), down = stock.GetTagInt64(ov::tag::DNLMTPRICE, 0);
    // The step is cut at the day's limit: with an upper limit of 13,000, a next price of 13,050
    // becomes 13,000. A missing upper limit must turn into INT64_MAX, or the minimum would be 0; a
    // missing lower limit can stay 0 as the floor. A direction of 0 counts as down.
    return direction > 0 ? std::min<std::int64_t>(ov::NextPriceUp(at, market, etf), up > 0 ? up : INT64_MAX)
                         : std::max<std::int64_t>(ov::NextPriceDown(at, market, etf), down);
}

namespace {

std::u16string UnknownCode(const std::u16string& code)
{
    return u"종목코드 " + code + u"에 해당하는 종목이 없습니다.\n종목을 다시 선택하세요.";
}

}  // namespace

PanelStockCheck CheckPanelStock(std::u16string_view codeText, std::u16string_view nameText, const ov::Packet* stock,
                                OrderStocksHost& stocks)
{
    PanelStockCheck c;
    const std::u16string code(codeText);
    // Code and name must both match the chosen stock exactly, so a code typed over while the old
    // name still stands is not taken for the stock shown.
    if (stock && code == stock->GetTag(ov::tag::SHCODE) && nameText == stock->GetTag(ov::tag::HNAME)) {
        c.shown = true;
        return c;
    }
    // An unknown code is told apart from a mere mismatch because PanelStockShown clears the panel
    // only for the former. An empty code is not looked up and gets one of the general messages
    // below.
    if (!code.empty() && !stocks.FindStock(code)) {
        c.unknown = true;
        c.message = UnknownCode(code);
        return c;
    }
    c.message = stock ? u"화면의 종목코드와 종목명이 맞지 않습니다.\n종목을 다시 선택하세요." : u"종목을 선택하세요!";
    return c;
}

bool PanelStockShown(QWidget* panel, OrderStocksHost& stocks, OrderPopupsHost& popups,
                     const ov::picker::CStkWnd* codePicker, const ov::picker::CStkWnd* namePicker,
                     const ov::Packet* stock, const std::function<void()>& clear)
{
    const PanelStockCheck c =
        CheckPanelStock(codePicker->GetText().toStdU16String(), namePicker->GetText().toStdU16String(), stock, stocks);
    // The panel is cleared before the message is asked for, so the former stock is gone while the
    // user reads it. The texts were read above, so clearing does not change the message.
    if (c.unknown)
        clear();
    if (!c.shown)
        SayOrderError(popups, panel, c.message);
    return c.shown;
}

void WatchUnknownCodes(QWidget* panel, ov::picker::CStkWnd* codePicker, OrderStocksHost& stocks,
                       OrderPopupsHost& popups, std::function<void()> clear)
{
    // textEdited comes only from the user's editing, not from setText, so a code filled in by the
    // program does not start this check. The panel is the connection's context and ends it when
    // destroyed; the two hosts are held by reference and must live at least as long.
    QObject::connect(codePicker->Edit(), &QLineEdit::textEdited, panel,
                     [panel, codePicker, &stocks, &popups, clear = std::move(clear)](const QString& typed) {
                         const std::u16string code = typed.trimmed().toStdU16String();
                         // Fewer than six characters count as typing still under way and are left
                         // alone.
                         if (code.size() != 6 || stocks.FindStock(code))
                             return;
                         clear();
                         // Told once the typing has been handled: the picker still filters its list.
                         QTimer::singleShot(0, panel, [panel, codePicker, &popups, code] {
                             // The user may have typed on or picked a stock before the timer
                             // fires; the message is dropped unless the field still holds the same
                             // code.
                             if (codePicker->GetText().trimmed().toStdU16String() == code)
                                 SayOrderError(popups, panel, UnknownCode(code));
                         });
                     });
}

std::optional<CJanData> PanelHolding(OrderScreenHost& screen, OrderAccountHost& account, const ov::Packet* stock)
{
    if (!stock)
        return std::nullopt;
    const std::u16string code = stock->GetTag(ov::tag::SHCODE);
    // The holding chosen on the screen only selects the record; what is returned comes from the
    // account's balances, so its figures are the current ones. A holding of another stock is
    // ignored.
    std::optional<CJanData> chosen = screen.Quote().holding;
    if (chosen && chosen->code != code)
        chosen.reset();
    const auto balances = account.Balances();
    if (chosen)
        if (const auto it = balances.find(chosen->Key()); it != balances.end())
            return it->second;
    // Without a usable choice the first balance of the code in key order is taken. One code can
    // have several balances, since the key carries a number after the code.
    for (const auto& [key, b] : balances)
        if (b.code == code)
            return b;
    return std::nullopt;
}

std::optional<double> HoldingRate(const CJanData& holding, OrderScreenHost& screen)
{
    if (holding.avgPrice <= 0)
        return std::nullopt;
    // The screen's price belongs to the book's stock, so the holding passed in has to be of that
    // stock. Without a live price the one stored in the holding serves: an average of 10,000 and a
    // price of 10,500 give 5.0.
    std::int64_t price = screen.Quote().price;
    if (price <= 0)
        price = holding.quote.price;
    if (price <= 0)
        return std::nullopt;
    return static_cast<double>(price - holding.avgPrice) * 100.0 / static_cast<double>(holding.avgPrice);
}

void ReadTradingRecords(OrderAccountHost& account, const ov::Packet* stock, std::optional<CMMData>& autoTrade,
                        std::optional<CMMData>& closeTrade)
{
    const std::u16string code = stock ? stock->GetTag(ov::tag::SHCODE) : std::u16string();
    // Both records are overwritten on every call, so with no stock the previous stock's records do
    // not stay behind.
    autoTrade = stock ? account.AutoTrade(code) : std::nullopt;
    closeTrade = stock ? account.CloseTrade(code) : std::nullopt;
}

QRect HoldInfoRect(const QWidget* panel)
{
    // Both corners count as inside: a panel 400 wide gives x 5 to 394, five pixels free on each
    // side.
    return QRect(QPoint(5, 225), QPoint(panel->width() - 6, 370));
}

void DrawTradingRows(const HoldCell& cell, const std::optional<CMMData>& autoTrade,
                     const std::optional<CMMData>& closeTrade)
{
    const QColor text(50, 50, 50);
    auto commas = [](std::int64_t v) { return QString::fromStdU16String(ov::FormatNumberWithCommas(v, false)); };
    // Beside "자동매매": the buying range (high ~ low) and the shares bought of the target.
    if (autoTrade) {
        const CMMData& a = *autoTrade;
        cell(73, 318, 128, commas(a.buyHigh) + QStringLiteral(" ~ ") + commas(a.buyLow), text, Qt::AlignCenter);
        // The shares bought are the target less what remains: a target of 100 with 30 remaining
        // shows 70/100.
        cell(211, 318, 128, QStringLiteral("%1/%2주").arg(a.targetQty - a.remainingQty).arg(a.targetQty), text,
             Qt::AlignLeft);
    }
    // Beside "종가매매": the days (month.day) and the shares.
    if (closeTrade) {
        const CMMData& c = *closeTrade;
        auto day = [](int yyyymmdd) {
            // Padding to eight digits keeps month and day at fixed positions: 20240305 gives
            // 03.05, and a date of 0 gives 00.00 rather than a shorter text.
            const QString d = QString::asprintf("%08d", yyyymmdd);
            return d.mid(4, 2) + QStringLiteral(".") + d.mid(6, 2);
        };
        cell(73, 346, 128, day(c.startDate) + QStringLiteral(" ~ ") + day(c.endDate), text, Qt::AlignCenter);
        cell(211, 346, 128, QStringLiteral("%1주").arg(c.targetQty), text, Qt::AlignLeft);
    }
}

void KeepPriceSeparators(QLineEdit* field)
{
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        // Text that ReadPrice refuses is left as typed, so the user can correct it and no digits
        // are lost.
        const FieldValue v = ReadPrice(ovp::FromQString(text));
        if (text.isEmpty() || !v.refusal.empty() || v.value < 0)
            return;
        const QString formatted = ov::Commas(v.value);
        if (formatted == text)
            return;
        // The caret keeps as many digits after it as it had.
        int digitsAfter = 0;
        for (int i = field->cursorPosition(); i < text.size(); ++i)
            digitsAfter += text[i].isDigit() ? 1 : 0;
        // Walks back from the end until the counted digits are passed. For 12934 with the caret
        // before 34, two digits follow it; in 12,934 the walk stops at position 4, again before
        // 34. Counting digits rather than characters keeps added commas from shifting the caret.
        int caret = formatted.size();
        for (int seen = 0; caret > 0 && seen < digitsAfter; --caret)
            seen += formatted[caret - 1].isDigit() ? 1 : 0;
        // setText does not emit textEdited, so this handler is not entered again; it does move the
        // caret to the end, which is why the position is set afterwards.
        field->setText(formatted);
        field->setCursorPosition(caret);
    });
}

void SayOrderError(OrderPopupsHost& popups, QWidget* panel, const std::u16string& text)
{
    ov::Packet p(ov::kind::kConfirmOnly);
    p.SetFreeTag(ov::tag::MSG, text);
    p.SetFreeTag(ov::tag::TIT, u"주문에러");
    popups.Message(p, panel);
}

void CarryOrderStep(const OrderStep& step, OrderAccountHost& account, OrderPopupsHost& popups, QWidget* panel,
                    ov::COVEdit* priceField, ov::COVEdit* qtyField, const std::function<int(ov::Packet&)>& confirm)
{
    switch (step.kind) {
    case OrderStep::Kind::Message: {
        // A step without text shows no box and only moves the focus.
        if (!step.text.empty()) {
            ov::Packet p(ov::kind::kConfirmOnly);
            p.SetFreeTag(ov::tag::MSG, step.text);
            p.SetFreeTag(ov::tag::TIT, step.title);
            popups.Message(p, panel);
        }
        ov::COVEdit* focus = step.focus == OrderStep::Focus::Price      ? priceField
                             : step.focus == OrderStep::Focus::Quantity ? qtyField
                                                                        : nullptr;
        // Done after the message call has returned, so the user comes back to the field concerned
        // with its content selected, ready to be typed over.
        if (focus) {
            focus->setFocus();
            focus->selectAll();
        }
        return;
    }
    case OrderStep::Kind::Confirm: {
        // The confirmation works on a copy because it may change the packet, and the changed copy
        // is what goes out. Any result but 1 sends nothing.
        ov::Packet order = step.packet;
        if (confirm(order) == 1)
            account.SendEngine(ForEngine(std::move(order)));
        return;
    }
    case OrderStep::Kind::Send:
        // Goes out unchanged and without a question to the user.
        account.SendEngine(step.packet);
        return;
    default:
        return;
    }
}

ovp::LRESULT PanelWindowProc(QWidget* panel, ovp::Hwnd self, OrderStocksHost& stocks, OrderScreenHost& screen,
                             OrderPopupsHost& popups, const QWidget* codeField,
                             const std::function<void(int)>& onCommand, ovp::UINT msg, ovp::WPARAM wParam,
                             ovp::LPARAM lParam, const std::function<ovp::LRESULT()>& fallback)
{
    if (msg == ov::WM_COMMAND) {
        // The low 16 bits of wParam hold the control's id; the notification code above them is
        // dropped.
        onCommand(static_cast<int>(wParam & 0xFFFF));
        return 0;
    }
    if (msg == ov::link::UM_OPEN_STOCK_SEARCH) {
        ov::Packet p(ov::kind::kPlain);
        // geometry() is relative to the field's parent, so this point is right only while the
        // field is a direct child of the panel.
        const QPoint at = panel->mapToGlobal(codeField->geometry().topRight());
        p.AddTagInt64(ov::tag::XX, at.x());
        p.AddTagInt64(ov::tag::YY, at.y());
        // A stock found by search is posted to this same window as a picker's choice, so both ways
        // of choosing go through the handler below. A cancelled search or a code the master does
        // not have posts nothing.
        if (popups.StockSearch(p, panel) == 1)
            if (auto master = stocks.FindStock(p.GetTag(ov::tag::SHCODE)))
                ovp::Post<ov::picker::UmPickerSelect>(
                    self, 0, std::make_unique<ov::picker::PickedStock>(ov::picker::PickedStock{master}));
        return 0;
    }
    // The handler owns the picked stock through its unique_ptr, so it is freed even when it holds
    // no stock and nothing is passed on. Messages other than the pick go to the fallback.
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<ov::picker::UmPickerSelect>([&](ovp::WPARAM w, std::unique_ptr<ov::picker::PickedStock> picked) {
            // The main view makes the stock current; the panel only passes it on.
            if (picked->stock)
                ovp::Post<ov::grid::UmSelectStock>(screen.MainView(), w,
                                                   std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{
                                                       picked->stock, nullptr, static_cast<int>(picked->tag)}));
        })
        .Or(fallback);
}

void PaintPanelLabels(QPainter& p, const QColor& fill, std::initializer_list<const char*> labels, QPoint from)
{
    p.setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    int y = from.y();
    for (const char* label : labels) {
        const QRect r(from.x(), y, 56, 22);
        p.fillRect(r, fill);
        p.setPen(QColor(50, 50, 50));
        p.drawText(r, Qt::AlignCenter, QString::fromUtf8(label));
        // Labels are 22 high and 29 apart: starting at y 10 they stand at 10, 39 and 68.
        y += 29;
    }
}

int RunQuantityPopup(QWidget* panel, const QWidget* anchor, ov::Packet& answer)
{
    // The caller's packet takes the popup's size and place in, and stays with the caller to be
    // read once the result is known.
    answer.AddTagInt64(ov::tag::WW, 556);
    answer.AddTagInt64(ov::tag::HH, 242);
    const QPoint at = panel->mapToGlobal(anchor->geometry().topRight());
    answer.AddTagInt64(ov::tag::XX, at.x());
    answer.AddTagInt64(ov::tag::YY, at.y());
    CPopJU picker;
    return picker.DoModalPacket(answer, panel, false);
}

std::optional<std::int64_t> RunPricePopup(QWidget* panel, const QWidget* anchor, std::u16string_view title,
                                          const ov::Packet& stock, std::int64_t quote)
{
    ov::Packet p(ov::kind::kPlain);
    p.AddTag(ov::tag::TIT, std::u16string(title));
    // The popup gets only these tags of the stock, not its whole packet; a tag it needs in
    // addition has to be listed here.
    for (const char* key :
         {ov::tag::MARKET, ov::tag::ETFGUBUN, ov::tag::UPLMTPRICE, ov::tag::DNLMTPRICE, ov::tag::KPRC})
        p.AddTag(key, ov::Packet::FreeText(stock.GetTag(key)));
    p.AddTagInt64("현재가", quote);
    p.AddTagInt64(ov::tag::WW, 210);
    p.AddTagInt64(ov::tag::HH, 310);
    const QPoint at = panel->mapToGlobal(anchor->geometry().topLeft());
    p.AddTagInt64(ov::tag::XX, at.x());
    // 155 is half the popup's height of 310, which centres it on the anchor's top edge: an anchor
    // at 400 puts it at 245. Near the top of the screen it is held at 10, as for an anchor at 100,
    // which would give -55.
    p.AddTagInt64(ov::tag::YY, std::max(10, at.y() - 155));
    CPopPrc picker;
    // A popup closed without a choice gives no value, which callers can tell from a returned price
    // of 0.
    if (picker.DoModalPacket(p, panel, false) != 1)
        return std::nullopt;
    return p.GetTagInt64(ov::tag::VV, 0);
}

void SetBadgeImages(ov::grid::COVListCtrl& list)
{
    ov::CImageList images;
    // The height is read from the bitmap, while the image width of 30 is fixed here and has to fit
    // the bitmap.
    images.Create(ov::IDB_BADGES, 30, ov::CommonResources().BitmapSize(ov::IDB_BADGES).height(), QColor(Qt::white));
    list.SetImageList(images, ov::grid::COVListCtrl::LVSIL_SMALL);
    list.SetImageList(images, ov::grid::COVListCtrl::LVSIL_NORMAL);
}

}  // namespace ovui
