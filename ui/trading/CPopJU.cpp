/*
 * Offers a grid of preset quantities (shares, percentages, amounts) and writes the one clicked
 * into the caller's packet as a unit and a number. The presets are loaded from a file in the
 * constructor and shown in edits that double as the grid's cells. editMode_ splits the behaviour:
 * at 0 a click chooses a cell and closes the popup, otherwise the edits accept typing until the
 * done button stores and saves them. A timer samples the pointer to frame the cell under it.
 */
#include "ui/trading/CPopJU.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CBitButton.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CommaText.h"
#include "common/ui/ControlMessages.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/process/ProgramFolder.h"
#include "platform/shell/DialogService.h"
#include "platform/shell/MessageBoxCodes.h"
#include "ui/trading/PickerResources.h"

namespace ovui {
namespace {

// Places edit i; the index runs through shares, then percentages, then amounts. The first two
// groups have 9 columns 50 apart, the amounts 4 columns 100 apart, and rows are 31 apart in all
// three. Column 1, row 1 of the shares lands at x 107 + 50 = 157, y 34 + 31 = 65.
QRect EditRect(int i)
{
    constexpr int kSmallW = 42, kSmallH = 16;
    if (i < QuantityPresets::kShares)
        return QRect(107 + (i % 9) * 50, 34 + (i / 9) * 31, kSmallW, kSmallH);
    if (i < QuantityPresets::kShares + QuantityPresets::kPercents) {
        const int j = i - QuantityPresets::kShares;
        return QRect(107 + (j % 9) * 50, 93 + (j / 9) * 31, kSmallW, kSmallH);
    }
    const int j = i - QuantityPresets::kShares - QuantityPresets::kPercents;
    return QRect(107 + (j % 4) * 100, 154 + (j / 4) * 31, 94, kSmallH);
}

}  // namespace

// An empty path means myju.pkt in the program's folder.
CPopJU::CPopJU(std::filesystem::path presetFile)
    : file_(presetFile.empty() ? ovp::ProgramFolder() / "myju.pkt" : std::move(presetFile)),
      done_(new ov::CBitButton(this, handle(), kDoneId, &PickerResources())),
      editButton_(new ov::CBitButton(this, handle(), kEditId, &PickerResources()))
{
    // Loading has to come before the loop below, which copies the preset values into the edits.
    presets_.Load(file_);
    if (const std::u16string notice = presets_.TakeNotice(); !notice.empty())
        ovp::CurrentDialogService().messageBox(nullptr, QString::fromStdU16String(notice), QStringLiteral("수량선택"),
                                               ovp::MB_OK | ovp::MB_ICONEXCLAMATION);
    const QFont font = ovp::FaceFont(QStringLiteral("굴림"), 9);
    for (int i = 0; i < QuantityPresets::kCount; ++i) {
        auto* edit = new ov::COVEdit(this);
        edit->setFont(font);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setFrame(false);
        edit->setTextMargins(0, 0, 0, 0);
        // Outside edit mode the edits are disabled; the white background keeps them looking like
        // plain cells.
        edit->disabledBackColor = Qt::white;
        edit->setGeometry(EditRect(i));
        edit->setText(ov::Commas(presets_.Value(i), true));
        edit->EnableEdit(false);
        edits_[static_cast<std::size_t>(i)] = edit;
        // The clickable cell is larger than its edit: a 42 by 16 edit gives a 46 by 20 cell. With
        // a pitch of 50 by 31 neighbouring cells do not overlap, so a point belongs to one cell at
        // most.
        cells_[static_cast<std::size_t>(i)] = EditRect(i).adjusted(-1, -3, 3, 1);
    }
    done_->LoadFaceBitmap(439);
    editButton_->LoadFaceBitmap(438);
    // Both buttons share one spot, so exactly one is to be visible; OnEditPresets and
    // OnSavePresets swap them.
    done_->move(509, 213);
    editButton_->move(509, 213);
    done_->hide();
    SetTimer(kHoverTimer, 100);
}

CPopJU::~CPopJU()
{
    KillTimer(kHoverTimer);
}

void CPopJU::OnEditPresets()
{
    editMode_ = 1;
    for (ov::COVEdit* e : edits_)
        e->EnableEdit(true);
    editButton_->hide();
    done_->show();
    update();
}

// Typed values reach presets_ only here, so closing the popup in edit mode drops them.
void CPopJU::OnSavePresets()
{
    editMode_ = 0;
    for (ov::COVEdit* e : edits_)
        e->EnableEdit(false);
    done_->hide();
    editButton_->show();
    update();
    for (int i = 0; i < QuantityPresets::kCount; ++i)
        presets_.Set(i, ov::ParseInt64(Edit(i)->text().toStdU16String()));
    // When saving fails the popup has already left edit mode and the new numbers can still be
    // chosen from it; just the file lacks them.
    if (!presets_.Save(file_))
        ovp::CurrentDialogService().messageBox(this,
                                               QStringLiteral("수량 설정 파일(%1)을 저장할 수 없습니다.")
                                                   .arg(QString::fromStdString(file_.filename().string())),
                                               QStringLiteral("수량선택"), ovp::MB_OK | ovp::MB_ICONEXCLAMATION);
}

// Gives -1 for the gaps between cells and everything outside them.
int CPopJU::CellAt(const QPoint& p) const
{
    for (int i = 0; i < QuantityPresets::kCount; ++i)
        if (cells_[static_cast<std::size_t>(i)].contains(p))
            return i;
    return -1;
}

// Called by the timer. It repaints only when the framed cell changes, not on each tick; a null
// hover_ means that no cell is framed.
void CPopJU::TrackHover()
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    if (!hover_.isNull() && hover_.contains(p))
        return;
    const int i = CellAt(p);
    if (i >= 0) {
        hover_ = Cell(i);
        update();
    } else if (!hover_.isNull()) {
        hover_ = QRect();
        update();
    }
}

// The unit follows from the index, the number from the text shown in the cell. Without a packet
// nothing is written and the popup stays open.
void CPopJU::Choose(int i)
{
    if (!packet)
        return;
    packet->SetTag(ov::tag::EA, QuantityPresets::Unit(i));
    packet->SetTagInt64(ov::tag::VV, ov::ParseInt64(Edit(i)->text().toStdU16String()));
    EndOK();
}

void CPopJU::ClickAt(const QPoint& p)
{
    // The cell under the click, not only the one the last hover tick saw: a click that arrives
    // before the pointer was sampled still picks what it points at.
    if (editMode_ == 0) {
        if (const int i = CellAt(p); i >= 0) {
            hover_ = Cell(i);
            Choose(i);
        }
    }
}

void CPopJU::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // Presses beside the cells, and all presses in edit mode, go on to the base.
    if (e->button() == Qt::LeftButton && editMode_ == 0 && CellAt(p) >= 0) {
        ClickAt(p);
        return;
    }
    CBasePopWnd::mousePressEvent(e);
}

// Reformats the edit after each released key in edit mode. The event is not consumed and still
// goes to the base filter.
bool CPopJU::eventFilter(QObject* watched, QEvent* event)
{
    if (editMode_ != 0 && event->type() == QEvent::KeyRelease) {
        for (int i = 0; i < QuantityPresets::kCount; ++i) {
            ov::COVEdit* edit = Edit(i);
            if (watched != edit)
                continue;
            // Normalise takes the index because the groups hold different units.
            const std::int64_t v = QuantityPresets::Normalise(i, ov::ParseInt64(edit->text().toStdU16String()));
            edit->setText(ov::Commas(v, true));
            edit->MoveCaretToEnd();
            break;
        }
    }
    return CBasePopWnd::eventFilter(watched, event);
}

ovp::LRESULT CPopJU::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    // The hover timer's messages end here; other timers are left to the base.
    if (msg == ovp::WM_TIMER && wParam == kHoverTimer) {
        TrackHover();
        return 0;
    }
    if (msg == ov::WM_COMMAND) {
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id == kEditId) {
            OnEditPresets();
            return 0;
        }
        if (id == kDoneId) {
            OnSavePresets();
            return 0;
        }
    }
    return CBasePopWnd::WindowProc(msg, wParam, lParam);
}

void CPopJU::paintEvent(QPaintEvent* e)
{
    CBasePopWnd::paintEvent(e);
    QPainter p(this);
    const QRect body = bodyRect;
    const QColor line(204, 204, 204);
    // The grey background marks the mode: just the 100-pixel label column while choosing, the
    // whole body while editing.
    if (editMode_ == 0)
        p.fillRect(QRect(body.left(), body.top(), 100, body.height()), QColor(244, 244, 244));
    else
        p.fillRect(body, QColor(244, 244, 244));
    p.setBrush(Qt::NoBrush);
    p.setPen(line);
    p.drawRect(body.adjusted(0, 0, -1, -1));
    p.setPen(QColor(233, 233, 233));
    // These lines separate the two rows inside a group; the pair at 86 and 146 further down
    // separates the groups.
    for (int y : {55, 115, 175, 205})
        p.drawLine(body.left() + 100, y, body.right() - 3, y);
    p.setPen(line);
    p.drawLine(100, body.top(), 100, body.bottom());
    for (int y : {86, 146})
        p.drawLine(3, y, body.right() - 3, y);
    // Editing outlines every cell, choosing only the hovered one in red. TrackHover also runs
    // while editing, but its result is not drawn then.
    if (editMode_ != 0) {
        for (const QRect& c : cells_)
            p.drawRect(c.adjusted(0, 0, -1, -1));
    } else if (!hover_.isNull()) {
        p.setPen(QColor(255, 0, 0));
        p.drawRect(hover_.adjusted(0, 0, -1, -1));
    }
    p.setPen(QColor(50, 50, 50));
    p.setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    const QRect labels(body.left(), body.top(), 100, body.height());
    // Each of the first two labels spans two rows of 31, thus 62 pixels; the last takes the
    // remaining height.
    p.drawText(QRect(labels.left(), labels.top(), 100, 62), Qt::AlignCenter, QStringLiteral("수량(주)"));
    p.drawText(QRect(labels.left(), labels.top() + 62, 100, 62), Qt::AlignCenter, QStringLiteral("비중(%)"));
    p.drawText(QRect(labels.left(), labels.top() + 124, 100, labels.height() - 124), Qt::AlignCenter,
               QStringLiteral("금액(원)"));
    DrawCaption(p, QStringLiteral("수량선택"));
}

}  // namespace ovui
