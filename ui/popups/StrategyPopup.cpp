/*
 * Runs a modal popup whose rules live in a separate form object, while the code here moves texts,
 * states and focus between the two. A derived class builds its controls with the Add helpers,
 * which file them by id in the maps that later code searches. Typing and focus changes come in
 * through eventFilter, button commands through WindowProc, and arrow clicks through a callback.
 * Most of them run the same round: Pull, one call on the form, Push. The flags pushing_ and
 * answering_ keep focus changes caused by the popup itself from starting another round.
 */
#include "ui/popups/StrategyPopup.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include "common/packet/PacketTags.h"
#include "common/ui/COVComboBox.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/QtColor.h"
#include "platform/fonts/FontSubstitutes.h"
#include "ui/popups/UiHelpers.h"
#include "ui/trading/CPopJU.h"
#include "ui/trading/SpinArrows.h"

namespace ovui {
namespace {

QString ToQ16(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

const QColor kGridPen = ov::ToQColor(0x83724F);
const QColor kLabelBack = ov::ToQColor(0xF1EAD9);
const QColor kLabelText = ov::ToQColor(0x454545);
const QColor kUnitText = ov::ToQColor(0x323232);
const QColor kFrame = ov::ToQColor(0xCCCCCC);

}  // namespace

// Sets only the font. Shape and MakeForm are pure virtual here, so controls that depend on them
// can be added from the derived constructor at the earliest.
StrategyPopup::StrategyPopup() : font_(ovp::FaceFont(QStringLiteral("굴림"), 9)) {}

StrategyPopup::~StrategyPopup() = default;

ov::COVEdit* StrategyPopup::Edit(int id) const
{
    const auto it = edits_.find(id);
    return it == edits_.end() ? nullptr : it->second;
}

// Searches by pointer, since Qt hands the event filter an object and not an id. 0 means "not an
// edit", so an edit filed under id 0 would get no key or focus handling.
int StrategyPopup::EditId(const QObject* object) const
{
    for (const auto& [id, edit] : edits_)
        if (edit == object)
            return id;
    return 0;
}

SpinArrows* StrategyPopup::Arrows(int arrow) const
{
    const auto it = arrows_.find(arrow);
    return it == arrows_.end() ? nullptr : it->second;
}

ov::CRoundButton* StrategyPopup::Button(int id) const
{
    const auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

ov::COVEdit* StrategyPopup::AddEdit(int id, int left, int top, int right, std::uint32_t textColor, int arrow)
{
    auto* e = new ov::COVEdit(this);
    e->setGeometry(left, top, right - left, 20);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setFrame(false);
    e->setFont(font_);
    e->SetColors(Qt::white, ov::ToQColor(textColor));
    e->setObjectName(QString::number(id));
    e->installEventFilter(this);
    edits_[id] = e;
    // Must follow the entry in edits_, because AddArrows reads the edit's geometry from that map
    // and at() throws for an unknown id. Arrow 0 means an edit without arrows.
    if (arrow)
        AddArrows(arrow, id);
    return e;
}

void StrategyPopup::AddArrows(int arrow, int editId)
{
    const QRect r = edits_.at(editId)->geometry();
    // The sign is turned round: a positive value from the arrows reaches the form as -1, anything
    // else as +1.
    auto* s = new SpinArrows(this, [this, arrow](int up) { StepArrow(arrow, up > 0 ? -1 : 1); });
    // QRect::right() is the last pixel inside the edit, so the arrows start two pixels clear of
    // it. An edit from 100 to 200 has right() 199, which puts the arrows at 202 to 214.
    s->setGeometry(r.right() + 1 + 2, r.top(), 13, 20);
    s->setObjectName(QString::number(arrow));
    arrows_[arrow] = s;
    arrowEdit_[arrow] = editId;
}

ov::CRoundButton* StrategyPopup::AddButton(int id, const QString& text, const QRect& r, std::uint32_t back,
                                           std::uint32_t border, std::uint32_t textColor, bool big)
{
    auto* b = new ov::CRoundButton(text, this, handle(), id);
    b->setGeometry(r);
    b->backColor = ov::ToQColor(back);
    b->borderColor = ov::ToQColor(border);
    b->textColor = ov::ToQColor(textColor);
    b->font = big ? bigTitleFont : font_;
    b->setObjectName(QString::number(id));
    buttons_[id] = b;
    return b;
}

// Here gap is the step from one left edge to the next, not the space between buttons: left 10 and
// gap 124 give 10, 134 and 258, with 6 pixels between them. The ids come from Shape, so Command
// recognises them later.
void StrategyPopup::AddButtonRow(int left, int top, int gap, std::uint32_t okBack, const QString& okText)
{
    const Layout& s = Shape();
    AddButton(s.cancelId, QStringLiteral("취소"), QRect(left, top, 118, 32), 0x8A8A8A, 0x535353, 0xFFFFFF, true);
    AddButton(s.deleteId, s.deleteId == 118 ? QStringLiteral("전략삭제") : QStringLiteral("삭제"),
              QRect(left + gap, top, 118, 32), 0xA7836D, 0x535353, 0xFFFFFF, true);
    AddButton(s.okId, okText, QRect(left + 2 * gap, top, 118, 32), okBack, 0x535353, 0xFFFFFF, true);
    defaultCommand = s.okId;
}

ov::COVComboBox* StrategyPopup::AddHoldList(int left, int top, int right)
{
    holdList_ = new ov::COVComboBox(this);
    holdList_->setGeometry(left, top, right - left, 20);
    holdList_->SetControlFont(font_);
    holdList_->frameColor = kFrame;
    // QComboBox emits activated for a user's choice and not for an index set in code, so the
    // selection made by Push does not come back here. The list is also the connection's context,
    // which ends the connection with it.
    QObject::connect(holdList_, &QComboBox::activated, holdList_, [this](int entry) {
        Pull();
        form_->SelectHoldEntry(entry);
        Push();
    });
    return holdList_;
}

int StrategyPopup::DoModalPacket(ov::Packet& p, QWidget* parent, bool keepParentEnabled)
{
    const Layout& s = Shape();
    if (!p.Has(ov::tag::TIT))
        p.SetTag(ov::tag::TIT, s.title);
    // WW alone decides for both sizes: when the caller gave WW, HH is left as it is.
    if (!p.Has(ov::tag::WW)) {
        p.SetTagInt64(ov::tag::WW, s.width);
        p.SetTagInt64(ov::tag::HH, s.height);
    }
    form_ = MakeForm(p);
    // No price to work with: the popup ends before it is shown, and the caller goes on at once.
    if (!LoadForm())
        return 2;
    // Filled before Push, which selects the form's current entry and needs the items to be there.
    if (holdList_) {
        holdList_->clear();
        for (const std::u16string& entry : form_->HoldEntries())
            holdList_->addItem(ToQ16(entry));
    }
    // Without the delete button the outer two close the hole by moving 62 pixels each towards the
    // middle. With a step of 124, cancel goes from 10 to 72 and OK from 258 to 196, again 6 pixels
    // apart. All three buttons must have been added by now.
    if (!form_->DeleteShown()) {
        Button(s.deleteId)->hide();
        Button(s.okId)->move(Button(s.okId)->pos() - QPoint(62, 0));
        Button(s.cancelId)->move(Button(s.cancelId)->pos() + QPoint(62, 0));
    }
    Push();
    return CBasePopWnd::DoModalPacket(p, parent, keepParentEnabled);
}

// Disabled and read-only edits are passed over: the user cannot have typed there, so the form's
// own text stands.
void StrategyPopup::Pull()
{
    for (auto& [id, edit] : edits_)
        if (edit->isEnabled() && !edit->isReadOnly())
            form_->SetText(id, edit->text().toStdU16String());
    PullExtra();
}

void StrategyPopup::Push()
{
    // Disabling or hiding the edit that has the focus makes Qt send it a FocusOut during this
    // loop. The flag stops eventFilter from taking that for the user leaving the field and
    // starting a nested Pull and Push.
    pushing_ = true;
    for (const auto& [id, field] : form_->Fields()) {
        ov::COVEdit* edit = Edit(id);
        if (!edit)
            continue;
        const QString text = ToQ16(field.text);
        // Setting an equal text would still move the caret and drop the selection, so an edit the
        // form did not change is left alone while the user types.
        if (edit->text() != text) {
            edit->setText(text);
            edit->MoveCaretToEnd();
        }
        edit->EnableEdit(field.enabled);
        edit->setVisible(field.shown);
    }
    for (auto& [arrow, s] : arrows_) {
        s->setEnabled(form_->ArrowEnabled(arrow));
        s->setVisible(form_->ArrowShown(arrow));
    }
    if (holdList_ && holdList_->currentIndex() != form_->HoldEntry())
        holdList_->SetCurSelRedraw(form_->HoldEntry());
    PushExtra();
    pushing_ = false;
    // The frames and unit texts are painted by the popup itself and depend on which edits are
    // visible and enabled.
    update();
}

void StrategyPopup::Answer(const FormOutcome& outcome)
{
    Push();
    // The focus this answer moves (to its box and back to the edit) is not the user's: the
    // fields it leaves keep their texts and their rules wait for the user's own moves.
    answering_ = true;
    if (!outcome.message.empty() && context.message)
        context.message(this, outcome.message, kMessageTitle, 1);
    // Focus is set after the message has been answered, since the box takes the focus while it is
    // open. A focus id of 0, or one without an edit, leaves the focus where it is.
    if (ov::COVEdit* edit = outcome.focus ? Edit(outcome.focus) : nullptr) {
        edit->setFocus();
        edit->selectAll();
    }
    answering_ = false;
    // Only result 1 closes the popup; any other outcome leaves it open for correction.
    if (outcome.result == 1)
        EndOK();
}

// By the time a key is released its character is already in the edit, so Pull gives the form the
// new text before the form's rule for that field runs.
void StrategyPopup::KeyReleased(int editId, int key)
{
    (void)key;
    Pull();
    form_->KeyUp(editId);
    Push();
}

void StrategyPopup::StepArrow(int arrow, int delta)
{
    Pull();
    form_->Arrow(arrow, delta);
    Push();
}

void StrategyPopup::Command(int id)
{
    const Layout& s = Shape();
    if (id == s.okId) {
        Pull();
        Answer(form_->Ok());
    } else if (id == s.cancelId) {
        EndCancel();
    } else if (id == s.deleteId) {
        // Only the answer 1 deletes. Without a message callback the question cannot be put, and
        // nothing happens.
        if (context.message && context.message(this, form_->DeleteQuestion(), form_->DeleteTitle(), 0) == 1)
            Answer(form_->ConfirmDelete());
    } else {
        OnCommand(id);
    }
}

void StrategyPopup::RunQuantityPicker(int buttonId)
{
    ov::Packet p(ov::kind::kPlain);
    p.AddTagInt64(ov::tag::WW, 556);
    p.AddTagInt64(ov::tag::HH, 242);
    // The button's geometry is relative to the popup, while the picker is placed on the screen.
    const QPoint at = mapToGlobal(Button(buttonId)->geometry().topRight());
    p.AddTagInt64(ov::tag::XX, at.x());
    p.AddTagInt64(ov::tag::YY, at.y());
    if (!context.pickQuantity || context.pickQuantity(p, this) != 1)
        return;
    // The picker answers in the same packet that carried its size and place. The typed texts are
    // pulled first, so the final Push does not put older ones back.
    Pull();
    form_->PickedQuantity(p);
    Push();
}

ovp::LRESULT StrategyPopup::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ov::WM_COMMAND) {
        // The id is the low word of wParam: 0x00010076 gives 118. The exit command, and any
        // command arriving before the form exists, goes to the base class.
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id != kExitCommand && form_) {
            Command(id);
            return 0;
        }
    }
    return CBasePopWnd::WindowProc(msg, wParam, lParam);
}

bool StrategyPopup::eventFilter(QObject* watched, QEvent* event)
{
    const int id = EditId(watched);
    if (id && form_ && !pushing_) {
        if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Tab moves the focus when pressed, so its release arrives at the next edit, where
            // nothing was typed.
            if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Tab && key != Qt::Key_Escape)
                KeyReleased(id, key);
        } else if (event->type() == QEvent::FocusOut && !answering_) {
            Pull();
            const FormOutcome refused = form_->FocusLost(id);
            Push();
            // Told when the focus moved on inside the popup. A message box (this refusal's own
            // included), another window or the popup's end take the focus too: telling it again
            // then would stack the boxes. Told once the focus has settled, not in the middle of
            // its move.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (!refused.message.empty() && !answering_ && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::PopupFocusReason)
                QTimer::singleShot(0, this, [this, refused] {
                    // Checked again because the popup may have ended, or another answer may have
                    // begun, between the focus change and this call.
                    if (isVisible() && !answering_)
                        Answer(refused);
                });
        }
    }
    return CBasePopWnd::eventFilter(watched, event);
}

void StrategyPopup::paintEvent(QPaintEvent*)
{
    const Layout& s = Shape();
    QPainter p(this);
    p.fillRect(rect(), backColor);
    const QRect body(4, kCaptionHeight + 3, width() - 4 - 5, height() - kCaptionHeight - 3 - s.bottomInset);
    const int rows = static_cast<int>(s.labels.size());
    // The label count sets the grid's height: 5 labels give 200 pixels.
    const QRect grid(body.left(), body.top(), body.width(), rows * 40);
    p.fillRect(grid, Qt::white);
    p.fillRect(QRect(grid.left(), grid.top(), 97, grid.height()), kLabelBack);
    p.setPen(kGridPen);
    // With a one-pixel pen drawRect paints one pixel beyond the rectangle's width and height,
    // hence the -1 that keeps the border inside the grid.
    p.drawRect(grid.adjusted(0, 0, -1, -1));
    for (int r = 1; r < rows; ++r)
        p.drawLine(grid.left(), grid.top() + r * 40, grid.right(), grid.top() + r * 40);
    p.drawLine(grid.left() + 97, grid.top(), grid.left() + 97, grid.bottom());
    p.setFont(titleFont);
    p.setPen(kLabelText);
    for (int r = 0; r < rows; ++r)
        p.drawText(QRect(grid.left(), grid.top() + r * 40, 97, 40), Qt::AlignCenter, QString::fromUtf16(s.labels[r]));
    p.drawText(QRect(grid.left(), grid.bottom() + 1, grid.width(), 33), Qt::AlignCenter, Note());

    // Frames of the edits, widened over their arrows; the unit texts beside them.
    p.setFont(font_);
    for (const auto& [id, edit] : edits_) {
        if (!edit->isVisible())
            continue;
        // Leaves the line one pixel outside the edit on each side. An edit at 100 to 199 gets
        // lines at 99 and 200; with arrows ending at 214, the 15 extra pixels put the right line
        // at 215.
        QRect frame = edit->geometry().adjusted(-1, -1, 0, 0);
        for (const auto& [arrow, editId] : arrowEdit_)
            if (editId == id)
                frame.setRight(frame.right() + 15);
        if (!edit->isEnabled() && edit->disabledBackColor != Qt::white)
            frame.adjust(-1, -1, 1, 1);
        p.setPen(kFrame);
        p.drawRect(frame);
        for (const Unit& u : s.units) {
            if (u.id != id)
                continue;
            p.setPen(kUnitText);
            // Right-aligned in a 200-pixel box that ends just before the frame, so a longer text
            // grows to the left, away from the edit.
            if (u.before)
                p.drawText(QRect(frame.left() - 2 - 200, frame.top(), 200, frame.height()),
                           Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf16(u.before));
            if (u.after)
                p.drawText(QRect(frame.right() + 3, frame.top(), 200, frame.height()), Qt::AlignLeft | Qt::AlignVCenter,
                           QString::fromUtf16(u.after));
        }
    }
    PaintValues(p, grid);
    DrawCaption(p, packet ? ToQ16(packet->GetTag(ov::tag::TIT)) : QString::fromUtf16(s.title));
}

void StrategyPopup::PaintValues(QPainter& p, const QRect& grid)
{
    if (!packet)
        return;
    // The title row: the name, then the code in grey right after it.
    const QRect cell(grid.left() + 97 + 10, grid.top(), grid.width() - 97 - 10, 40);
    const QString name = ToQ16(packet->GetTag(ov::tag::HNAME));
    p.setFont(titleFont);
    p.setPen(ov::ToQColor(0x323232));
    p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, name);
    // Measured while the name's font is still set; another font here would leave a gap before the
    // code or draw it over the name.
    const int w = p.fontMetrics().horizontalAdvance(name);
    p.setPen(ov::ToQColor(0x808080));
    p.drawText(cell.adjusted(w, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral(" ") + ToQ16(packet->GetTag(ov::tag::SHCODE)));
}

}  // namespace ovui
