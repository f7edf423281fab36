/*
 * Runs a row of category buttons from one table. A command is looked up in kEntries and ends in
 * RequestCategory, which sets the checks and, if the hub is on another category, asks for the
 * list. The scroll and resize methods do not move buttons themselves: they shift content_, and
 * PlaceButtons lays the row out from it.
 */
#include "ui/panes/COVMenuWnd.h"

#include <QPainter>

#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/window/TypedMessage.h"

namespace ovui {

// Table order is the order on screen, and buttons_ uses the same indexes, so entry and button
// share one i. A command matches on either number: 107 and 32785 both choose the third entry.
const std::array<COVMenuWnd::Entry, 8> COVMenuWnd::kEntries{{
    {101, 32779, u"관심종목", ov::category::kFavorites},
    {102, 32780, u"알람종목", ov::category::kAlarms},
    {107, 32785, u"종가종목", ov::category::kClosePrices},
    {103, 32781, u"급등주", ov::category::kSurge},
    {104, 32782, u"박스권", ov::category::kBox},
    {105, 32783, u"재료종목", ov::category::kMaterial},
    {106, 32784, u"신규상장", ov::category::kNewListing},
    {108, 32786, u"현재역상", ov::category::kCurrent},
}};

COVMenuWnd::COVMenuWnd(PaneHost link, std::function<CategoryFilter()> filter, QWidget* parent)
    : WidgetWindow({}, "COVMenuWnd", parent), link_(std::move(link)), filter_(std::move(filter))
{
    const QFont font = ovp::MakeFont(QStringLiteral("굴림"), 9);
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        auto* b =
            new ov::CRoundButton(QString::fromStdU16String(kEntries[i].label), this, handle(), kEntries[i].controlId);
        b->backColor = QColor(235, 218, 181);
        b->borderColor = QColor(152, 131, 110);
        b->checkedBackColor = QColor(162, 132, 94);
        b->checkedBorderColor = QColor(87, 62, 26);
        b->checkedTextColor = Qt::white;
        b->font = font;
        buttons_[i] = b;
    }
    PlaceButtons();
    const ov::Category shown = link_.hub.Category();
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        buttons_[i]->SetCheck(kEntries[i].category == shown);
}

COVMenuWnd::~COVMenuWnd() = default;

void COVMenuWnd::PlaceButtons()
{
    // A button takes 66 pixels plus a 2-pixel gap: unscrolled, the last one starts at 2 + 476 =
    // 478 and ends at 544, the content width.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setGeometry(content_.left() + 2 + 68 * static_cast<int>(i), content_.top(), 66, 22);
}

ov::CRoundButton* COVMenuWnd::Button(ov::Category category) const
{
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        if (kEntries[i].category == category)
            return buttons_[i];
    return nullptr;
}

bool COVMenuWnd::IsChecked(ov::Category category) const
{
    const auto* b = Button(category);
    return b && b->GetCheck();
}

void COVMenuWnd::RequestCategory(ov::Category category)
{
    // The checks come before the early return, so choosing the category already shown still leaves
    // just its button checked.
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        buttons_[i]->SetCheck(kEntries[i].category == category);
    if (category == link_.hub.Category())
        return;
    RequestCategoryList(link_, category, filter_ ? filter_() : CategoryFilter{});
}

void COVMenuWnd::OnCommand(int id)
{
    for (const Entry& e : kEntries)
        if (e.controlId == id || e.menuCommand == id) {
            RequestCategory(e.category);
            return;
        }
}

void COVMenuWnd::ScrollLeft()
{
    // right() + 1 is the edge just past the content. In a 400-pixel strip that edge goes 544, 476,
    // 408, 340, and there scrolling stops.
    if (content_.right() + 1 <= width())
        return;
    content_.translate(-68, 0);
    PlaceButtons();
    update();
}

void COVMenuWnd::ScrollRight()
{
    if (content_.left() >= 0)
        return;
    // The step is cut to the hidden part, so the content does not pass 0: from left -40 it moves
    // 40, not 68.
    content_.translate(std::min(68, -content_.left()), 0);
    PlaceButtons();
    update();
}

void COVMenuWnd::resizeEvent(QResizeEvent*)
{
    // Free space at the right is filled from the hidden left part. With left -204 and a new width
    // of 500, right is 340 and the shift is min(160, 204) = 160.
    const int right = content_.left() + content_.width();
    if (right < width() && content_.left() < 0) {
        content_.translate(std::min(width() - right, -content_.left()), 0);
        PlaceButtons();
    }
}

ovp::LRESULT COVMenuWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .OnValue(ov::WM_COMMAND,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     OnCommand(static_cast<int>(id & 0xFFFF));
                     return ovp::LRESULT{0};
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void COVMenuWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(233, 209, 153));
}

}  // namespace ovui
