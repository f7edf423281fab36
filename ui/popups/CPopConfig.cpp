/*
 * Runs the settings dialog, whose pages of controls are built once and shown one at a time.
 * ApplyPacket loads a SettingsFields from the packet and Show spreads it over the controls; Fields
 * gathers it back, and OnApply writes it to the packet and hands that to the apply step. Controls
 * are found by page and id, since ids repeat between pages. The number fields of the trading page
 * pass through eventFilter, which tidies their text after a key is released. Button clicks and
 * WM_COMMAND messages meet in Command.
 */
#include "ui/popups/CPopConfig.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "common/ui/ControlMessages.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"
#include "ui/popups/StrategyForm.h"

namespace ovui {
namespace {

// The dialog's colours are given as Windows colour values (blue in the high byte).
QColor Bgr(std::uint32_t c)
{
    // The low byte is red: 0xD9EAF1 gives red 0xF1, green 0xEA, blue 0xD9.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

const QColor kPageBack = Bgr(0xD9EAF1);
const QColor kEditFrame = Bgr(0xCCBBBB);
const QColor kBefore = Bgr(0x2D4B88);
const QColor kAfter = Bgr(0x323232);

// The order is the page index, used alike for pages_ and for the rows of the page list.
constexpr const char16_t* kPageNames[CPopConfig::kPages] = {u"자동로그인", u"자동매매설정", u"알림음설정",
                                                            u"주문확인설정"};

}  // namespace

// One page: a plain child window that draws its frame, its name and its texts; the controls
// are its children, found by the system's ids.
class ConfigPage : public QWidget {
public:
    ConfigPage(QWidget* parent, QString name) : QWidget(parent), name_(std::move(name))
    {
        // Qt does not clear the background of an opaque widget, so paintEvent has to fill the
        // whole rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        font_ = ovp::FaceFont(QStringLiteral("굴림"), 9);
        bold_ = font_;
        bold_.setBold(true);
    }

    struct Text {
        QRect rect;
        QString text;
        QColor color;
    };
    void AddText(QRect r, const QString& t, QColor c = Qt::black) { texts_.push_back({r, t, c}); }
    void AddLabel(int x, int y, const QString& t) { AddText(QRect(x, y, 104, 18), t); }

    QLineEdit* AddEdit(int id, QRect r, bool password = false, bool right = false, QColor ink = Qt::black)
    {
        auto* e = new QLineEdit(this);
        e->setGeometry(r);
        // The edit's own frame is off because paintEvent draws one around it.
        e->setFrame(false);
        e->setFont(font_);
        if (password)
            e->setEchoMode(QLineEdit::Password);
        if (right)
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Text, ink);
        pal.setColor(QPalette::Base, Qt::white);
        e->setPalette(pal);
        // The map only refers to the edit; the page owns it as its parent. A second edit under the
        // same id would take the entry and leave the first one unreachable by id.
        edits[id] = e;
        return e;
    }
    QCheckBox* AddCheck(int id, QPoint at)
    {
        auto* c = new QCheckBox(QStringLiteral("사용"), this);
        c->setFont(font_);
        c->move(at);
        c->resize(60, 18);
        checks[id] = c;
        return c;
    }
    QComboBox* AddList(int id, QRect r, const QStringList& items)
    {
        auto* l = new QComboBox(this);
        l->setFont(font_);
        l->addItems(items);
        l->setGeometry(r);
        lists[id] = l;
        return l;
    }
    // Text before an edit (from x 130, brown) and after it (dark grey).
    void Before(int x, int y, int w, const QString& t) { AddText(QRect(x, y, w, 18), t, kBefore); }
    void After(int x, int y, int w, const QString& t) { AddText(QRect(x, y, w, 18), t, kAfter); }

    std::map<int, QLineEdit*> edits;
    std::map<int, QCheckBox*> checks;
    std::map<int, QComboBox*> lists;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kPageBack);
        // The etched frame: a light line inside a darker one.
        const QRect frame = rect().adjusted(10, 8, -15, -5);
        p.setPen(kEditFrame);
        p.drawRect(frame.adjusted(0, 0, -1, -1));
        p.setPen(Qt::white);
        p.drawRect(frame.adjusted(1, 1, -2, -2));
        // The page's name across the frame's top edge.
        p.setFont(bold_);
        // The spaces widen the box filled below, which leaves a gap in the frame line on both
        // sides of the name. The width is measured with the bold font set just before.
        const QString padded = QStringLiteral("  ") + name_ + QStringLiteral("  ");
        const QRect nameBox(30, 2, p.fontMetrics().horizontalAdvance(padded), 14);
        p.fillRect(nameBox, kPageBack);
        p.setPen(Qt::black);
        p.drawText(nameBox, Qt::AlignCenter, padded);
        p.setFont(font_);
        for (const Text& t : texts_) {
            p.setPen(t.color);
            p.drawText(t.rect, Qt::AlignLeft | Qt::AlignVCenter, t.text);
        }
        // Every edit framed just outside.
        p.setPen(kEditFrame);
        // drawRect paints one pixel past right and bottom, so moving just the left and top edges
        // out puts the line outside on all four sides: an edit over x 130 to 273 gets lines at 129
        // and 274.
        for (const auto& [id, e] : edits)
            p.drawRect(e->geometry().adjusted(-1, -1, 0, 0));
    }

private:
    QString name_;
    QFont font_, bold_;
    std::vector<Text> texts_;
};

CPopConfig::CPopConfig(ApplyStep apply) : apply_(std::move(apply))
{
    backColor = kPageBack;
    // The pages must exist before ShowPage runs, as it sets the visibility of each one.
    BuildPages();
    const char16_t* names[] = {u"확인", u"취소", u"적용"};
    const int xs[] = {348, 413, 478};
    for (int i = 0; i < 3; ++i) {
        // Names and positions follow the ids, so kOk, kCancel and kApply must be consecutive and
        // in this order.
        const int id = kOk + i;
        auto* b = new QPushButton(ovp::ToQString(names[i]), this);
        b->setGeometry(xs[i], kPageRect.bottom() + 2, 60, 25);
        b->setObjectName(QString::number(id));
        connect(b, &QPushButton::clicked, this, [this, id] { Command(id); });
        buttons_[id] = b;
    }
    ShowPage(0);
}

CPopConfig::~CPopConfig() = default;

// Fills the pages' id maps, on which Show and Fields rely without checking: both use the looked-up
// control at once, so an id dropped here must go there too.
void CPopConfig::BuildPages()
{
    for (int i = 0; i < kPages; ++i) {
        pages_[i] = new ConfigPage(this, ovp::ToQString(kPageNames[i]));
        pages_[i]->setGeometry(kPageRect);
    }
    // 자동로그인
    ConfigPage* p1 = pages_[0];
    const char16_t* loginLabels[] = {u"증권사아이디", u"증권사비밀번호", u"공인인증암호",
                                     u"계좌번호",     u"거래비밀번호",   u"자동로그인사용"};
    for (int i = 0; i < 6; ++i)
        p1->AddLabel(26, 25 + 30 * i, ovp::ToQString(loginLabels[i]));
    for (int i = 0; i < 5; ++i) {
        // i = 1 gives id 102 at y 55. Ids 102, 103 and 105 hold passwords and show masked input.
        const int id = 101 + i;
        p1->AddEdit(id, QRect(QPoint(130, 25 + 30 * i), QPoint(273, 42 + 30 * i)), id == 102 || id == 103 || id == 105);
    }
    p1->AddCheck(106, QPoint(130, 175));

    // 자동매매설정
    ConfigPage* p2 = pages_[1];
    // Each row brings its own y, as the steps are uneven: 30 px within a group, 43 from 115 to
    // 158.
    const std::pair<int, const char16_t*> labels2[] = {
        {25, u"기본매수"},      {55, u"분할매수횟수"}, {85, u"분할매수간격"}, {115, u"매수가능액 대비 비중"},
        {158, u"기본목표선"},   {188, u"보유선타입"},  {218, u"기본손절선"},  {248, u"1차매도비중"},
        {278, u"분할매도횟수"}, {308, u"분할매도간격"}};
    for (const auto& [y, t] : labels2)
        p2->AddText(QRect(19, y, 110, 18), ovp::ToQString(t));
    p2->AddText(QRect(19, 338, 330, 18), QStringLiteral("목표가 완매도후 보유선 : (완) 으로 표시"), kAfter);
    auto small = [p2](int id, int x, int y, QColor ink = Qt::black) {
        return p2->AddEdit(id, QRect(x, y, 35, 18), false, true, ink);
    };
    p2->AddEdit(102, QRect(130, 25, 90, 18), false, true);
    // The position in the list is the stored amountKind: 0 amount, 1 share.
    p2->AddList(142, QRect(226, 24, 90, 20), {QStringLiteral("원 (금액)"), QStringLiteral("％ (비중)")});
    p2->Before(130, 55, 60, QStringLiteral("목표수량을"));
    small(105, 192, 55);
    p2->After(232, 55, 50, QStringLiteral("회 분할"));
    p2->Before(130, 85, 14, QStringLiteral("매"));
    small(106, 146, 85);
    p2->After(186, 85, 44, QStringLiteral("초 간격"));
    small(145, 232, 85);
    p2->After(272, 85, 50, QStringLiteral("% 범위"));
    p2->AddCheck(143, QPoint(130, 115));
    p2->Before(130, 158, 60, QStringLiteral("매수가대비"));
    small(109, 192, 158, Bgr(0x0000CF));
    p2->After(232, 158, 20, QStringLiteral("%"));
    QStringList holdTypes;
    // The hold types count from 1 and the list from 0, so the order of kHoldTypeNames has to match
    // the types; index 0 is type 1.
    for (const auto& n : kHoldTypeNames)
        holdTypes << ovp::ToQString(n);
    p2->AddList(110, QRect(130, 187, 118, 20), holdTypes);
    QLineEdit* hold = p2->AddEdit(111, QRect(254, 188, 50, 18), false, true, Bgr(0xEB281E));
    hold->setFrame(true);  // the hold value has a border of its own
    p2->Before(130, 218, 60, QStringLiteral("매수가대비"));
    small(113, 192, 218, Bgr(0xEB281E));
    p2->After(232, 218, 20, QStringLiteral("%"));
    p2->Before(130, 248, 60, QStringLiteral("보유수량의"));
    small(114, 192, 248);
    p2->After(232, 248, 20, QStringLiteral("%"));
    p2->Before(130, 278, 60, QStringLiteral("목표수량을"));
    small(116, 192, 278);
    p2->After(232, 278, 50, QStringLiteral("회 분할"));
    p2->Before(130, 308, 14, QStringLiteral("매"));
    small(117, 146, 308);
    p2->After(186, 308, 44, QStringLiteral("초 간격"));
    // Runs after the page's edits exist, so each gets a filter kind. The last case takes the rest:
    // 109, 111, 113 and 145.
    for (const auto& [id, edit] : p2->edits) {
        const SettingsEdit kind = id == 102                                          ? SettingsEdit::Amount
                                  : id == 105 || id == 106 || id == 116 || id == 117 ? SettingsEdit::Count
                                  : id == 114                                        ? SettingsEdit::Share
                                                                                     : SettingsEdit::SignedValue;
        filtered_[edit] = kind;
        edit->installEventFilter(this);
    }
    // activated comes from a choice by the user and not from setCurrentIndex, so Show can set the
    // lists without the loaded texts being recomputed.
    connect(p2->lists[142], &QComboBox::activated, this, [this](int i) { OnAmountKind(i); });
    connect(p2->lists[110], &QComboBox::activated, this, [this](int i) { OnHoldType(i + 1); });

    // 알림음설정, 주문확인설정
    const char16_t* sounds[] = {u"매수알림", u"매도알림", u"알람알림"};
    // The alarm sound has id 105, so these ids are listed instead of counted up from 101 like the
    // confirmations.
    const int soundIds[] = {101, 102, 105};
    const char16_t* confirms[] = {u"매수확인창", u"매도확인창", u"정정확인창", u"취소확인창"};
    for (int i = 0; i < 3; ++i) {
        pages_[2]->AddLabel(26, 25 + 30 * i, ovp::ToQString(sounds[i]));
        pages_[2]->AddCheck(soundIds[i], QPoint(130, 25 + 30 * i));
    }
    for (int i = 0; i < 4; ++i) {
        pages_[3]->AddLabel(26, 25 + 30 * i, ovp::ToQString(confirms[i]));
        pages_[3]->AddCheck(101 + i, QPoint(130, 25 + 30 * i));
    }
}

void CPopConfig::LayoutCaption()
{
    CBasePopWnd::LayoutCaption();
}

QLineEdit* CPopConfig::Edit(int page, int id) const
{
    // page indexes the array directly and must lie from 0 to kPages - 1; an unknown id gives null.
    const auto& m = pages_[page]->edits;
    const auto it = m.find(id);
    return it == m.end() ? nullptr : it->second;
}

QWidget* CPopConfig::Page(int page) const
{
    return pages_[page];
}

QCheckBox* CPopConfig::Check(int page, int id) const
{
    const auto& m = pages_[page]->checks;
    const auto it = m.find(id);
    return it == m.end() ? nullptr : it->second;
}

QComboBox* CPopConfig::List(int id) const
{
    // The trading page is the one page with lists, hence no page argument.
    const auto& m = pages_[1]->lists;
    const auto it = m.find(id);
    return it == m.end() ? nullptr : it->second;
}

QPushButton* CPopConfig::Button(int id) const
{
    const auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

void CPopConfig::ApplyPacket(const ov::Packet& p)
{
    // The base runs first because its packet is the one shown if it is set, and the one OnApply
    // later writes to; p serves otherwise.
    CBasePopWnd::ApplyPacket(p);
    Show(LoadSettings(packet ? *packet : p));
}

// Counterpart of Fields: a field added to one needs the same page and id in the other. setText
// raises no key event, so the key filter does not touch loaded values.
void CPopConfig::Show(const SettingsFields& f)
{
    Edit(0, 101)->setText(ovp::ToQString(f.loginId));
    Edit(0, 102)->setText(ovp::ToQString(f.loginPassword));
    Edit(0, 103)->setText(ovp::ToQString(f.certPassword));
    Edit(0, 104)->setText(ovp::ToQString(f.account));
    Edit(0, 105)->setText(ovp::ToQString(f.accountPassword));
    Check(0, 106)->setChecked(f.autoLogin);

    List(142)->setCurrentIndex(f.amountKind);
    Edit(1, 102)->setText(ovp::ToQString(f.amount));
    Edit(1, 105)->setText(ovp::ToQString(f.buyCount));
    Edit(1, 106)->setText(ovp::ToQString(f.buySeconds));
    Edit(1, 145)->setText(ovp::ToQString(f.buyRange));
    Check(1, 143)->setChecked(f.buyableShare);
    Edit(1, 109)->setText(ovp::ToQString(f.target));
    List(110)->setCurrentIndex(f.holdType - 1);
    Edit(1, 111)->setText(ovp::ToQString(f.holdValue));
    Edit(1, 111)->setEnabled(f.holdValueEnabled);
    Edit(1, 113)->setText(ovp::ToQString(f.stop));
    Edit(1, 114)->setText(ovp::ToQString(f.firstSellShare));
    Edit(1, 116)->setText(ovp::ToQString(f.sellCount));
    Edit(1, 117)->setText(ovp::ToQString(f.sellSeconds));

    Check(2, 101)->setChecked(f.buySound);
    Check(2, 102)->setChecked(f.sellSound);
    Check(2, 105)->setChecked(f.alarmSound);
    Check(3, 101)->setChecked(f.buyConfirm);
    Check(3, 102)->setChecked(f.sellConfirm);
    Check(3, 103)->setChecked(f.modifyConfirm);
    Check(3, 104)->setChecked(f.cancelConfirm);
}

SettingsFields CPopConfig::Fields() const
{
    SettingsFields f;
    f.loginId = Edit(0, 101)->text().toStdU16String();
    f.loginPassword = Edit(0, 102)->text().toStdU16String();
    f.certPassword = Edit(0, 103)->text().toStdU16String();
    f.account = Edit(0, 104)->text().toStdU16String();
    f.accountPassword = Edit(0, 105)->text().toStdU16String();
    f.autoLogin = Check(0, 106)->isChecked();

    // No selection (-1) counts as an amount, like index 0.
    f.amountKind = List(142)->currentIndex() == 1 ? 1 : 0;
    f.amount = Edit(1, 102)->text().toStdU16String();
    f.buyCount = Edit(1, 105)->text().toStdU16String();
    f.buySeconds = Edit(1, 106)->text().toStdU16String();
    f.buyRange = Edit(1, 145)->text().toStdU16String();
    f.buyableShare = Check(1, 143)->isChecked();
    f.target = Edit(1, 109)->text().toStdU16String();
    f.holdType = List(110)->currentIndex() + 1;
    f.holdValue = Edit(1, 111)->text().toStdU16String();
    f.holdValueEnabled = Edit(1, 111)->isEnabled();
    f.stop = Edit(1, 113)->text().toStdU16String();
    f.firstSellShare = Edit(1, 114)->text().toStdU16String();
    f.sellCount = Edit(1, 116)->text().toStdU16String();
    f.sellSeconds = Edit(1, 117)->text().toStdU16String();

    f.buySound = Check(2, 101)->isChecked();
    f.sellSound = Check(2, 102)->isChecked();
    f.alarmSound = Check(2, 105)->isChecked();
    f.buyConfirm = Check(3, 101)->isChecked();
    f.sellConfirm = Check(3, 102)->isChecked();
    f.modifyConfirm = Check(3, 103)->isChecked();
    f.cancelConfirm = Check(3, 104)->isChecked();
    return f;
}

void CPopConfig::OnAmountKind(int kind)
{
    // The text is worked out from the packet, not from the field, so an amount typed but not yet
    // applied is replaced.
    if (packet)
        Edit(1, 102)->setText(ovp::ToQString(AmountText(*packet, kind == 1 ? 1 : 0)));
}

void CPopConfig::OnHoldType(int type)
{
    // Without a packet the field shows "-" and stays disabled. type counts from 1, as the list
    // handler has added 1.
    bool enabled = false;
    const std::u16string text = packet ? HoldValueText(*packet, type, enabled, true) : u"-";
    Edit(1, 111)->setText(ovp::ToQString(text));
    Edit(1, 111)->setEnabled(enabled);
}

void CPopConfig::ShowPage(int page)
{
    if (page < 0 || page >= kPages)
        return;
    current_ = page;
    for (int i = 0; i < kPages; ++i)
        pages_[i]->setVisible(i == page);
    // Only the highlight in the page list changes on the dialog itself; the pages are child
    // widgets that repaint on their own.
    update(kListRect);
}

void CPopConfig::OnApply()
{
    if (!packet)
        return;
    // The packet is updated before the apply step is called, so that step sees the new values; an
    // empty apply_ leaves it at the packet.
    ApplySettings(Fields(), *packet);
    if (apply_)
        apply_(*packet);
}

void CPopConfig::Command(int id)
{
    switch (id) {
    case kOk:
        OnApply();
        EndOK();
        break;
    // Leaves without OnApply, so changes since the last apply do not reach the packet.
    case kCancel:
        EndCancel();
        break;
    case kApply:
        OnApply();
        break;
    default:
        break;
    }
}

ovp::LRESULT CPopConfig::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    // Command messages by id end in the same Command as the Qt clicks; others go to the base.
    if (msg == ov::WM_COMMAND) {
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id == kOk || id == kCancel || id == kApply) {
            Command(id);
            return 0;
        }
    }
    return CBasePopWnd::WindowProc(msg, wParam, lParam);
}

namespace {
// Where the caret goes when a filter rewrites `before` (caret at `caret`) as `after`: as many kept
// characters (all but the separators the rewrite adds or drops) stay right of it as did before.
int CaretAfterRewrite(const QString& before, int caret, const QString& after)
{
    auto kept = [](QChar c) { return c != u','; };
    // Example: 12345 with the caret after 12 becomes 12,345. Three digits stand right of the
    // caret, so the second loop steps back over 5, 4 and 3 and stops at position 3, after the
    // comma.
    int right = 0;
    for (int i = std::clamp(caret, 0, int(before.size())); i < before.size(); ++i)
        right += kept(before[i]) ? 1 : 0;
    int at = int(after.size());
    while (at > 0 && right > 0)
        right -= kept(after[--at]) ? 1 : 0;
    return at;
}
}  // namespace

bool CPopConfig::eventFilter(QObject* watched, QEvent* event)
{
    // On release the edit already holds the typed character; at the press it would still hold the
    // old text.
    if (event->type() == QEvent::KeyRelease) {
        const auto it = filtered_.find(watched);
        if (it != filtered_.end()) {
            auto* edit = static_cast<QLineEdit*>(watched);
            const FilteredText out = FilterSettingsKey(it->second, edit->text().toStdU16String(),
                                                       List(142)->currentIndex() == 1, edit == Edit(1, 105));
            // Only a rewrite moves the caret, and it keeps its place among the digits: a key that
            // changed nothing (Ctrl+A, an arrow) leaves the selection, so what is typed next
            // replaces it.
            const QString before = edit->text();
            // Here caretToEnd just admits the rewrite; where the caret goes is decided by
            // CaretAfterRewrite.
            if (out.caretToEnd && out.text != before.toStdU16String()) {
                const QString after = ovp::ToQString(out.text);
                // Read before setText, which moves the caret to the end.
                const int caret = edit->cursorPosition();
                edit->setText(after);
                edit->setCursorPosition(CaretAfterRewrite(before, caret, after));
            }
            if (out.selectAll)
                edit->selectAll();
            // Consumes the release; the edit has already handled the press.
            return true;
        }
    }
    return CBasePopWnd::eventFilter(watched, event);
}

void CPopConfig::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kPageBack);
    p.setPen(Bgr(0xD6D6D6));
    p.drawRect(bodyRect.adjusted(0, 0, -1, -1));
    p.setPen(Bgr(0xBBBBBB));
    p.drawRect(kListRect.adjusted(0, 0, -1, -1));
    DrawCaption(p, QStringLiteral("환경설정"));
    // The page list: rows of 20 px, the current one highlighted.
    const QRect inner = kListRect.adjusted(1, 1, -1, -1);
    p.setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    for (int i = 0; i < kPages; ++i) {
        // The 20 px height is also the divisor in mousePressEvent; change both together.
        const QRect row(inner.left(), inner.top() + 20 * i, inner.width(), 20);
        p.fillRect(row, i == current_ ? Bgr(0x86D0F5) : QColor(Qt::white));
        p.setPen(kAfter);
        p.drawText(row.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ovp::ToQString(kPageNames[i]));
    }
    // The frame, dark grey, as every popup.
    p.setPen(QColor(64, 64, 64));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CPopConfig::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton && kListRect.contains(at)) {
        // A click 45 px below the list's top gives row 2. Below the last row nothing changes, but
        // the click still ends here and does not reach the base class.
        const int row = (at.y() - kListRect.top()) / 20;
        if (row < kPages)
            ShowPage(row);
        return;
    }
    CBasePopWnd::mousePressEvent(e);
}

}  // namespace ovui
