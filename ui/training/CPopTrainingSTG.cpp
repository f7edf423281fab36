/*
 * Runs a modal form for a buy-multiple strategy by moving values between a packet, a
 * TrainingStrategyForm and Qt controls. DoModalPacket loads the form into the controls before the
 * modal loop starts, and Pull reads them back into a fresh form whenever a result is needed. The
 * form decides which targets show, what the first buy costs and whether the input is accepted; the
 * popup keeps only the computed amount for painting. Button commands arrive through WindowProc and
 * end in OnOK or EndCancel.
 */
#include "ui/training/CPopTrainingSTG.h"

#include <QPainter>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/COVComboBox.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"

namespace ovui::training {

namespace {

const QColor kBody(241, 234, 217);
const QColor kLabel(69, 69, 69);
const QColor kFrame(204, 204, 204);
// Targets fill a grid of four columns and five rows, left to right, so kMaxBuys must not exceed
// 20. Index 6, the seventh buy, lands in column 2, row 1, at (307, 112).
constexpr int kTargetX[4] = {137, 222, 307, 392};
constexpr int kTargetY[5] = {74, 112, 150, 188, 226};

}  // namespace

CPopTrainingSTG::CPopTrainingSTG(MessageFn message) : message_(std::move(message))
{
    const QFont gui = ovp::FaceFont(QStringLiteral("굴림"), 9);
    auto edit = [&](int id, const QRect& r) {
        auto* e = new ov::COVEdit(this);
        e->setGeometry(r);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The edits have no frame of their own because paintEvent draws one around each.
        e->setFrame(false);
        e->setFont(gui);
        e->setObjectName(QString::number(id));
        return e;
    };
    auto combo = [&](int id, const QRect& r, const char16_t* format, int count) {
        auto* c = new ov::COVComboBox(this);
        c->setGeometry(r);
        c->SetControlFont(gui);
        c->setObjectName(QString::number(id));
        // Items count from 1, so an item's index is its value minus 1; DoModalPacket and Pull rely
        // on this offset.
        for (int i = 1; i <= count; ++i)
            c->addItem(QString::fromUtf16(format).arg(i));
        // Qt emits activated only for a user's choice, so code that sets a selection has to
        // refresh the dependent state itself, as DoModalPacket does through ShowTargets.
        QObject::connect(c, &QComboBox::activated, c, [this, id](int) { SelectionChanged(id); });
        return c;
    };
    multi_ = combo(kMulti, QRect(117, 36, 123, 20), u"%1배수", 10);
    limit_ = combo(kLimit, QRect(245, 36, 123, 20), u"%1차매수", kMaxBuys);
    for (int k = 0; k < kMaxBuys; ++k)
        targets_[std::size_t(k)] = edit(kFirstTarget + k, QRect(kTargetX[k % 4], kTargetY[k / 4], 40, 20));
    cut_ = edit(kCut, QRect(117, 264, 123, 20));
    interval_ = edit(kInterval, QRect(117, 340, 123, 20));
    count_ = edit(kCount, QRect(300, 340, 123, 20));
    seed_ = edit(kSeed, QRect(117, 378, 123, 20));
    repeat_ = new ov::COVCheckbox(QStringLiteral("매도후 바로 매도호가에서 매수.."), this, handle(), kRepeat);
    repeat_->setGeometry(117, 302, 500 - 117 - 8, 20);
    repeat_->backColor = kBody;
    auto button = [&](int id, const QString& text, const QRect& r, const QColor& back) {
        auto* b = new ov::CRoundButton(text, this, handle(), id);
        b->setGeometry(r);
        b->backColor = back;
        b->textColor = Qt::white;
        b->borderColor = QColor(83, 83, 83);
        b->font = bigTitleFont;
        return b;
    };
    cancel_ = button(kCancel, QStringLiteral("취소"), QRect(133, 476, 118, 32), QColor(138, 138, 138));
    ok_ = button(kOk, QStringLiteral("확인"), QRect(257, 476, 118, 32), QColor(241, 21, 84));
    defaultCommand = kOk;
}

ov::COVEdit* CPopTrainingSTG::Edit(int id) const
{
    switch (id) {
    case kCut:
        return cut_;
    case kInterval:
        return interval_;
    case kCount:
        return count_;
    case kSeed:
        return seed_;
    default:
        // Target ids run on from kFirstTarget: 1203 gives targets_[2], the third buy. An id that
        // belongs to no edit gives nullptr.
        return id >= kFirstTarget && id < kFirstTarget + kMaxBuys ? targets_[std::size_t(id - kFirstTarget)] : nullptr;
    }
}

int CPopTrainingSTG::DoModalPacket(ov::Packet& p, QWidget* parent, bool keepParentEnabled)
{
    const TrainingStrategyForm f = TrainingStrategyForm::Load(p);
    for (int k = 0; k < kMaxBuys; ++k)
        targets_[std::size_t(k)]->setText(ovp::ToQString(f.targets[std::size_t(k)]));
    interval_->setText(ovp::ToQString(f.sliceSeconds));
    count_->setText(ovp::ToQString(f.sliceCount));
    cut_->setText(ovp::ToQString(f.cut));
    seed_->setText(ovp::ToQString(f.seed));
    repeat_->SetCheck(f.recursive);
    limit_->SetCurSelRedraw(f.limit - 1);
    multi_->SetCurSelRedraw(f.multi - 1);
    // Must follow the loading above, since it reads the controls back to choose the visible
    // targets and compute the first amount.
    ShowTargets();
    return CBasePopWnd::DoModalPacket(p, parent, keepParentEnabled);
}

// Texts are copied as typed, with no checking here; OnOK leaves that to Accept. Hidden targets are
// copied too.
TrainingStrategyForm CPopTrainingSTG::Pull() const
{
    TrainingStrategyForm f;
    for (int k = 0; k < kMaxBuys; ++k)
        f.targets[std::size_t(k)] = targets_[std::size_t(k)]->text().toStdU16String();
    f.limit = limit_->currentIndex() + 1;
    f.multi = multi_->currentIndex() + 1;
    f.cut = cut_->text().toStdU16String();
    f.sliceSeconds = interval_->text().toStdU16String();
    f.sliceCount = count_->text().toStdU16String();
    f.seed = seed_->text().toStdU16String();
    f.recursive = repeat_->GetCheck();
    return f;
}

void CPopTrainingSTG::ShowTargets()
{
    const TrainingStrategyForm f = Pull();
    for (int k = 1; k <= kMaxBuys; ++k)
        targets_[std::size_t(k - 1)]->setVisible(f.TargetShown(k));
    UpdateFirstBuyAmount();
}

// Caches the amount so that paintEvent need not rebuild the form on each repaint.
void CPopTrainingSTG::UpdateFirstBuyAmount()
{
    firstBuy_ = Pull().FirstBuyAmount();
    update();
}

void CPopTrainingSTG::SelectionChanged(int comboId)
{
    // ShowTargets also recomputes the amount, so a new limit needs no second call.
    if (comboId == kLimit)
        ShowTargets();
    else if (comboId == kMulti)
        UpdateFirstBuyAmount();
}

void CPopTrainingSTG::OnOK()
{
    TrainingStrategyForm f = Pull();
    if (const auto refusal = f.Accept(*packet)) {
        if (message_)
            message_(this, refusal->message, refusal->title);
        // Returning before EndOK keeps the popup open with the user's input intact.
        return;
    }
    // Accept gets a form it may alter, so the edit is set to the stop line as Accept left it.
    cut_->setText(ovp::ToQString(f.cut));
    EndOK();
}

void CPopTrainingSTG::Command(int id)
{
    // OnOK dereferences packet, so OK does nothing without one, while cancel works either way.
    if (id == kOk && packet)
        OnOK();
    else if (id == kCancel)
        EndCancel();
}

ovp::LRESULT CPopTrainingSTG::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ov::WM_COMMAND) {
        // The control id is the low 16 bits of wParam: 0x00010454 gives 0x0454, which is 1108,
        // kOk. Other ids go on to the base class.
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id == kOk || id == kCancel) {
            Command(id);
            return 0;
        }
    }
    return CBasePopWnd::WindowProc(msg, wParam, lParam);
}

void CPopTrainingSTG::paintEvent(QPaintEvent* e)
{
    CBasePopWnd::paintEvent(e);
    QPainter p(this);
    // Leaves one pixel free at the left, right and bottom, so what the base class painted there
    // remains.
    p.fillRect(QRect(1, kCaptionHeight, width() - 2, height() - kCaptionHeight - 1), kBody);
    DrawCaption(p, packet ? QString::fromStdU16String(packet->GetTag(ov::tag::TIT)) : QString());
    p.setFont(titleFont);
    p.setPen(kLabel);
    struct Label {
        const char16_t* text;
        int y;
    } labels[] = {{u"배수 전략", 36}, {u"목표선", 74},  {u"손절선", 264},     {u"반복매매", 302},
                  {u"분할매도", 340}, {u"예수금", 378}, {u"1차매수금액", 416}};
    for (const Label& l : labels)
        p.drawText(QRect(12, l.y, 100, 20), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf16(l.text));
    p.setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    // Writes a unit beside a control in whatever pen is current, so callers set kLabel first.
    auto after = [&](const QWidget* w, const QString& text) {
        p.drawText(QRect(w->geometry().right() + 3, w->y(), 60, 20), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    for (ov::COVEdit* edit : {cut_, interval_, count_, seed_})
        p.setPen(kFrame), p.drawRect(edit->geometry().adjusted(-1, -1, 0, 0));
    for (int k = 1; k <= kMaxBuys; ++k) {
        const ov::COVEdit* t = targets_[std::size_t(k - 1)];
        // A hidden target gets no frame, number or percent sign, so its grid cell stays blank.
        if (!t->isVisible())
            continue;
        p.setPen(kFrame);
        p.drawRect(t->geometry().adjusted(-1, -1, 0, 0));
        p.setPen(kLabel);
        p.drawText(QRect(t->x() - 22, t->y(), 22, 20), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(k) + QStringLiteral("차 "));
        after(t, QStringLiteral("%"));
    }
    p.setPen(kLabel);
    after(count_, QStringLiteral(" 회"));
    after(interval_, QStringLiteral(" 초간격"));
    after(cut_, QStringLiteral(" %"));
    after(seed_, QStringLiteral(" 원"));
    // Shares y 416 with the last entry of labels; the two must move together.
    p.drawText(QRect(117, 416, 200, 20), Qt::AlignLeft | Qt::AlignVCenter,
               ovp::ToQString(ov::FormatNumberWithCommas(firstBuy_, false)) + QStringLiteral("원"));
}

}  // namespace ovui::training
