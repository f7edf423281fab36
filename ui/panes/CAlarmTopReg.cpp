#include "ui/panes/CAlarmTopReg.h"

#include <QKeyEvent>
#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "common/link/WindowMessages.h"
#include "common/numbers/NumberText.h"
#include "common/numbers/TickSize.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CBitButton.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/GridActions.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/window/TypedMessage.h"
#include "ui/core/app/LaterBuilds.h"
#include "ui/panes/PaneResources.h"

namespace ovui {
namespace {
const QColor kBarBack(201, 192, 172);
// The relay's price fields are 32-bit: a larger price would reach the server wrapped.
constexpr std::int64_t kMaxPrice = std::numeric_limits<std::int32_t>::max();
}  // namespace

CAlarmTopReg::CAlarmTopReg(PaneHost link, QWidget* parent)
    : WidgetWindow({}, "CAlarmTopReg", parent), link_(std::move(link))
{
    resize(500, 22);
    // The bar shows only in the alarm category: a start shows another, and its controls (their
    // font's first layout above all) are built after the first frame or when first needed.
    LaterBuilds::Add(this, [this] { BuildControls(); });
}

CAlarmTopReg::~CAlarmTopReg() = default;

void CAlarmTopReg::BuildControls()
{
    if (register_)
        return;
    const QFont font = ovp::MakeFont(QStringLiteral("굴림"), 9);
    // The boxes take the bar's font as they are made (set after, each would be laid out again).
    setFont(font);
    auto button = [&](const QString& text, int id, int x, int w) {
        auto* b = new ov::CRoundButton(text, this, handle(), id);
        b->font = font;
        b->setGeometry(x, 1, w, 20);
        return b;
    };
    auto bitmap = [&](int id, int face, int x) {
        auto* b = new ov::CBitButton(this, handle(), id, &PaneResources());
        b->LoadFaceBitmap(face);
        b->move(x, 1);
        return b;
    };
    bitmap(kTitle, panes_res::kAlarmTitle, 0);  // a caption: its command does nothing
    register_ = bitmap(kRegister, panes_res::kAlarmRegister, 383);
    // Tab from the second price reaches it, and Enter released on it registers.
    register_->setFocusPolicy(Qt::TabFocus);
    register_->installEventFilter(this);
    bitmap(kHelp, panes_res::kAlarmHelp, 436);
    auto edit = [&](int x, int w, bool number) {
        auto* e = new ov::COVEdit(this);
        e->setFrame(false);
        e->setGeometry(x, 1, w, 20);
        e->setAlignment(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
        e->installEventFilter(this);
        return e;
    };
    name_ = edit(84, 98, false);
    name_->setFocusPolicy(Qt::NoFocus);
    name_->setTextMargins(5, 0, 0, 0);
    name_->EnableEdit(false);
    first_ = edit(187, 78, true);
    second_ = edit(285, 78, true);
    // The spins: one up and one down arrow beside each price box.
    for (int box = 0; box < 2; ++box) {
        const int x = box == 0 ? 265 : 363;
        const int id = box == 0 ? kFirstSpin : kSecondSpin;
        auto* up = button(QStringLiteral("▲"), id * 10 + 1, x, 13);
        auto* down = button(QStringLiteral("▼"), id * 10 + 2, x, 13);
        up->setGeometry(x, 1, 13, 10);
        down->setGeometry(x, 11, 13, 10);
        up->font = ovp::MakeFont(QStringLiteral("굴림"), 5);
        down->font = up->font;
    }
    setTabOrder(first_, second_);
    setTabOrder(second_, register_);
    // Built as the bar shows: its children show with it.
    if (isVisible())
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->show();
}

ov::COVEdit* CAlarmTopReg::PriceBox(int box)
{
    BuildControls();
    return box == 0 ? first_ : second_;
}

ov::COVEdit* CAlarmTopReg::NameBox()
{
    BuildControls();
    return name_;
}

QWidget* CAlarmTopReg::RegisterButton()
{
    BuildControls();
    return register_;
}

void CAlarmTopReg::showEvent(QShowEvent* e)
{
    BuildControls();
    WidgetWindow::showEvent(e);
}

int CAlarmTopReg::Market() const
{
    return stock_ ? static_cast<int>(stock_->GetTagInt64(ov::tag::MARKET, 0)) : 0;
}

int CAlarmTopReg::EtfFlag() const
{
    return stock_ ? static_cast<int>(stock_->GetTagInt64(ov::tag::ETFGUBUN, 0)) : 0;
}

void CAlarmTopReg::SelectStock(std::u16string_view code)
{
    SelectMaster(link_.hub.FindStock(code));
}

void CAlarmTopReg::SelectMaster(const std::shared_ptr<const ov::Packet>& master)
{
    if (!master) {
        stock_.reset();
        return;
    }
    stock_.emplace(master->GetText());
    Refill();
}

void CAlarmTopReg::Refill()
{
    if (!stock_)
        return;
    BuildControls();
    name_->setText(QString::fromStdU16String(stock_->GetTag(ov::tag::HNAME)));
    if (const auto alarm = link_.hub.AlarmPrice(stock_->GetTag(ov::tag::SHCODE))) {
        first_->SetInt64(alarm->prc);
        second_->SetInt64(alarm->prc1);
    } else {
        first_->clear();
        second_->clear();
    }
}

void CAlarmTopReg::StepPrice(int box, bool up)
{
    if (!stock_)
        return;
    ov::COVEdit* e = PriceBox(box);
    const auto value = ov::ParseInt64(e->text().toStdU16String());
    if (value > kMaxPrice) {
        Refuse(RefusedPrice::TooLarge);
        return;
    }
    // The next price of the grid, across a band edge by the tick of the band it lands in; none
    // below 0, and the top of the range has none above.
    const int at = static_cast<int>(std::max<std::int64_t>(value, 0)), etf = EtfFlag() >= 1 ? 1 : 0;
    const int next = up ? ov::NextPriceUp(at, Market(), etf) : ov::NextPriceDown(at, Market(), etf);
    const std::int64_t stepped = up ? (next > at ? next : kMaxPrice + 1) : (value > 0 ? next : -1);
    if (stepped < 0 || stepped > kMaxPrice) {
        Refuse(stepped < 0 ? RefusedPrice::Negative : RefusedPrice::TooLarge);
        return;
    }
    e->setText(QString::fromStdU16String(ov::FormatNumberWithCommas(stepped, false)));
}

void CAlarmTopReg::Refuse(RefusedPrice why)
{
    if (log)
        log(3, why == RefusedPrice::Negative
                   ? u"알람가는 0원보다 작게 설정할 수 없습니다."
                   : u"알람가는 " + ov::FormatNumberWithCommas(kMaxPrice, false) + u"원보다 크게 설정할 수 없습니다.");
}

void CAlarmTopReg::Register()
{
    if (!stock_)
        return;
    BuildControls();
    const auto prc = ov::ParseInt64(first_->text().toStdU16String());
    const auto prc1 = ov::ParseInt64(second_->text().toStdU16String());
    // A negative alarm price can never be reached: refused rather than stored on the server.
    if ((prc == 0 && prc1 == 0) || prc < 0 || prc1 < 0)
        return;
    if (prc > kMaxPrice || prc1 > kMaxPrice) {
        Refuse(RefusedPrice::TooLarge);
        return;
    }
    const std::u16string code = stock_->GetTag(ov::tag::SHCODE);
    ov::Packet request(ov::kind::kAlarmPrice);
    request.AddTag(ov::tag::SHCODE, code);
    request.AddTag(ov::tag::DT, link_.hub.ServerTimeText());
    if (const auto alarm = link_.hub.AlarmPrice(code))
        request.AddTagInt64(ov::tag::SEQ, alarm->seq);
    else
        link_.hub.FillAlarmRequest(request);
    const int rounded = ov::RoundToTick(static_cast<int>(prc), Market(), EtfFlag());
    const int rounded1 = ov::RoundToTick(static_cast<int>(prc1), Market(), EtfFlag());
    request.SetTagInt64(ov::tag::PRC, rounded);
    request.SetTagInt64(ov::tag::PRC1, rounded1);
    first_->SetInt64(rounded);
    second_->SetInt64(rounded1);
    link_.Send(request);
    if (log)
        log(3, stock_->GetTag(ov::tag::HNAME) + u" 의 알람가가 " + ov::FormatNumberWithCommas(rounded, false) + u", " +
                   ov::FormatNumberWithCommas(rounded1, false) + u" 로 설정되었습니다.");
}

void CAlarmTopReg::TakePrice(int price, std::u16string_view code)
{
    if (!stock_ || stock_->GetTag(ov::tag::SHCODE) != code)
        return;
    BuildControls();
    price = ov::RoundToTick(price, Market(), EtfFlag());
    const auto a = ov::ParseInt64(first_->text().toStdU16String());
    const auto b = ov::ParseInt64(second_->text().toStdU16String());
    ov::COVEdit* target;
    if (a == 0)
        target = first_;
    else if (b == 0)
        target = second_;
    else  // both hold a price: the one nearer to the clicked price moves
        target = std::llabs(b - price) < std::llabs(a - price) ? second_ : first_;
    target->SetInt64(price);
    target->selectAll();
}

bool CAlarmTopReg::eventFilter(QObject* watched, QEvent* event)
{
    // Tab moves on from a price box when it is released (below); its press must not move the
    // focus already, or the release would land in the next box and move on once more.
    if (event->type() == QEvent::KeyPress && (watched == first_ || watched == second_) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab)
        return true;
    if (event->type() != QEvent::KeyRelease)
        return WidgetWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == register_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        Register();
        return true;
    }
    if (watched != first_ && watched != second_)
        return WidgetWindow::eventFilter(watched, event);
    auto* box = static_cast<ov::COVEdit*>(watched);
    if (key->key() == Qt::Key_Tab) {
        (box == first_ ? static_cast<QWidget*>(second_) : static_cast<QWidget*>(register_))->setFocus();
    }
    box->setText(
        QString::fromStdU16String(ov::FormatNumberWithCommas(ov::ParseInt64(box->text().toStdU16String()), false)));
    box->MoveCaretToEnd();
    return true;
}

ovp::LRESULT CAlarmTopReg::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .OnValue(ov::WM_COMMAND,
                 [this](ovp::WPARAM w, ovp::LPARAM) {
                     const int id = static_cast<int>(w & 0xFFFF);
                     if (id == kRegister)
                         Register();
                     else if (id == kHelp && openHelp)
                         openHelp();
                     else if (id / 10 == kFirstSpin || id / 10 == kSecondSpin)
                         StepPrice(id / 10 == kFirstSpin ? 0 : 1, id % 10 == 1);
                 })
        .OnValue(ov::link::UM_LIST_CHANGED, [this](ovp::WPARAM, ovp::LPARAM) { Refill(); })
        .On<ov::grid::UmSelectStock>(
            [this](ovp::WPARAM, std::unique_ptr<ov::grid::GridMessage> m) { SelectMaster(m ? m->master : nullptr); })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void CAlarmTopReg::paintEvent(QPaintEvent*)
{
    BuildControls();
    QPainter p(this);
    p.fillRect(rect(), kBarBack);
    p.setPen(QColor(128, 128, 128));
    for (QWidget* w : {static_cast<QWidget*>(name_), static_cast<QWidget*>(first_), static_cast<QWidget*>(second_)})
        p.drawRect(w->geometry().adjusted(-1, -1, 0, 0));
}

}  // namespace ovui
