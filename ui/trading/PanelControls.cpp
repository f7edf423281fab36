#include "ui/trading/PanelControls.h"

#include <algorithm>
#include <climits>

#include <QPainter>

#include "common/link/WindowMessages.h"
#include "common/numbers/TickSize.h"
#include "common/ui/CImageList.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/CommonResources.h"
#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/picker/CStkWnd.h"
#include "ui/trading/CPopJU.h"
#include "ui/trading/CPopPrc.h"

namespace ovui {

QRect PanelRect(int l, int t, int r, int b)
{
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

std::pair<ov::picker::CStkWnd*, ov::picker::CStkWnd*> PanelControls::StockPickers(const OrderEntryLink& link) const
{
    auto* code = new ov::picker::CStkWnd(owner, link.mainFrame, panel, ov::IDB_PICKER_SEARCH, ov::IDB_PICKER_DROP);
    code->setGeometry(PanelRect(65, 9, 162, 29));
    auto* name = new ov::picker::CStkWnd(owner, link.mainFrame, panel);
    name->setGeometry(PanelRect(187, 9, 274, 29));
    for (ov::picker::CStkWnd* picker : {code, name}) {
        picker->codeMode = 1;
        picker->Edit()->setFont(font);
        if (link.addDropdownOwner)
            link.addDropdownOwner(picker->handle());
    }
    return {code, name};
}

std::int64_t StepOrderPrice(const ov::Packet& stock, std::int64_t price, std::int64_t quote, int direction)
{
    if (price == 0)
        price = quote;
    if (price == 0)
        return 0;
    const int tick = stock.GetTagInt64("ETFGUBUN", 0) >= 1
                         ? 5
                         : ov::GetTickSize(static_cast<int>(std::clamp<std::int64_t>(price, 0, INT32_MAX)),
                                           static_cast<int>(stock.GetTagInt64("MARKET", 0)));
    const std::int64_t up = stock.GetTagInt64("UPLMTPRICE", 0), down = stock.GetTagInt64("DNLMTPRICE", 0);
    return direction > 0 ? std::min(price + tick, up > 0 ? up : INT64_MAX) : std::max(price - tick, down);
}

void CarryOrderStep(const OrderStep& step, const OrderEntryLink& link, QWidget* panel, ov::COVEdit* priceField,
                    ov::COVEdit* qtyField, const std::function<int(ov::Packet&)>& confirm)
{
    switch (step.kind) {
    case OrderStep::Kind::Message: {
        if (!step.text.empty() && link.message) {
            ov::Packet p(ov::PacketKind{1});  // the message box with its confirm button alone
            p.SetFreeTag("MSG", step.text);
            p.SetFreeTag("TIT", step.title);
            link.message(p, panel);
        }
        ov::COVEdit* focus = step.focus == OrderStep::Focus::Price      ? priceField
                             : step.focus == OrderStep::Focus::Quantity ? qtyField
                                                                        : nullptr;
        if (focus) {
            focus->setFocus();
            focus->selectAll();
        }
        return;
    }
    case OrderStep::Kind::Confirm: {
        ov::Packet order = step.packet;
        if (confirm(order) == 1 && link.sendEngine)
            link.sendEngine(ForEngine(std::move(order)));
        return;
    }
    case OrderStep::Kind::Send:
        if (link.sendEngine)
            link.sendEngine(step.packet);
        return;
    default:
        return;
    }
}

ovp::LRESULT PanelWindowProc(QWidget* panel, ovp::Hwnd self, const OrderEntryLink& link, const QWidget* codeField,
                             const std::function<void(int)>& onCommand, ovp::UINT msg, ovp::WPARAM wParam,
                             ovp::LPARAM lParam, const std::function<ovp::LRESULT()>& fallback)
{
    if (msg == ov::WM_COMMAND) {
        onCommand(static_cast<int>(wParam & 0xFFFF));
        return 0;
    }
    if (msg == ov::link::UM_OPEN_STOCK_SEARCH) {
        if (!link.stockSearch || !link.findStock)
            return 0;
        ov::Packet p(ov::kind::kPlain);
        const QPoint at = panel->mapToGlobal(codeField->geometry().topRight());
        p.AddTagInt64("XX", at.x());
        p.AddTagInt64("YY", at.y());
        if (link.stockSearch(p, panel) == 1)
            if (auto master = link.findStock(p.GetTag("SHCODE")))
                ovp::Post<ov::picker::UmPickerSelect>(
                    self, 0, std::make_unique<ov::picker::PickedStock>(ov::picker::PickedStock{master}));
        return 0;
    }
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<ov::picker::UmPickerSelect>([&](ovp::WPARAM w, std::unique_ptr<ov::picker::PickedStock> picked) {
            // The main view makes the stock current; the panel only passes it on.
            if (picked->stock)
                ovp::Post<ov::grid::UmSelectStock>(link.mainView, w,
                                                   std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{
                                                       picked->stock, nullptr, static_cast<int>(picked->tag)}));
        })
        .Or(fallback);
}

void PaintPanelLabels(QPainter& p, const QColor& fill, std::initializer_list<const char*> labels)
{
    p.setFont(QFont(QStringLiteral("굴림"), 9));
    int y = 8;
    for (const char* label : labels) {
        const QRect r(5, y, 56, 22);
        p.fillRect(r, fill);
        p.setPen(QColor(50, 50, 50));
        p.drawText(r, Qt::AlignCenter, QString::fromUtf8(label));
        y += 29;
    }
}

int RunQuantityPopup(QWidget* panel, const QWidget* anchor, ov::Packet& answer)
{
    answer.AddTagInt64("WW", 556);
    answer.AddTagInt64("HH", 242);
    const QPoint at = panel->mapToGlobal(anchor->geometry().topRight());
    answer.AddTagInt64("XX", at.x());
    answer.AddTagInt64("YY", at.y());
    CPopJU picker;
    return picker.DoModalPacket(answer, panel, false);
}

std::optional<std::int64_t> RunPricePopup(QWidget* panel, const QWidget* anchor, std::u16string_view title,
                                          const ov::Packet& stock, std::int64_t quote)
{
    ov::Packet p(ov::kind::kPlain);
    p.AddTag("TIT", std::u16string(title));
    for (const char* key : {"MARKET", "ETFGUBUN", "UPLMTPRICE", "DNLMTPRICE", "KPRC"})
        p.AddTag(key, ov::Packet::FreeText(stock.GetTag(key)));
    p.AddTagInt64("현재가", quote);
    p.AddTagInt64("WW", 210);
    p.AddTagInt64("HH", 310);
    const QPoint at = panel->mapToGlobal(anchor->geometry().topLeft());
    p.AddTagInt64("XX", at.x());
    p.AddTagInt64("YY", std::max(10, at.y() - 155));
    CPopPrc picker;
    if (picker.DoModalPacket(p, panel, false) != 1)
        return std::nullopt;
    return p.GetTagInt64("VV", 0);
}

void SetBadgeImages(ov::grid::COVListCtrl& list)
{
    ov::CImageList images;
    images.Create(ov::IDB_BADGES, 30, ov::CommonResources().Bitmap(ov::IDB_BADGES).height(), QColor(Qt::white));
    list.SetImageList(images, ov::grid::COVListCtrl::LVSIL_SMALL);
    list.SetImageList(images, ov::grid::COVListCtrl::LVSIL_NORMAL);
}

}  // namespace ovui
