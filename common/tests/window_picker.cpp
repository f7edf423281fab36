// The stock picker window under the offscreen platform: typing filters the drop list to the
// run of names, keys move its current row, Enter and a whole code choose (code mode writes the
// code and stays; name mode writes the name and hides), the drop button lists the recent stocks,
// and the main window's close request hides the list.
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "common/tests/window_helpers.h"

#include "common/ui/CommonResources.h"
#include "common/ui/picker/CStkWnd.h"
#include "platform/testing/OffscreenWindow.h"

using namespace ov;
using namespace ov::picker;
using namespace std::chrono_literals;

namespace {

StockPtr S(const char16_t* code, const char16_t* name)
{
    auto p = std::make_shared<Packet>(ov::kind::kPlain);
    p->AddTag("SHCODE", code);
    p->AddTag("HNAME", name);
    return p;
}

class Receiver : public ovp::Window {
public:
    std::vector<PickedStock> picked;
    std::vector<ovp::WPARAM> dropStates;
    int searches = 0;
    Receiver() { Create(); }
    ~Receiver() override { Destroy(); }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        return ovp::MessageRouter(msg, w, l)
            .On<UmPickerSelect>([&](ovp::WPARAM, std::unique_ptr<PickedStock> p) { picked.push_back(*p); })
            .On<UmDropdownState>([&](ovp::WPARAM wp, ovp::LPARAM) { dropStates.push_back(wp); })
            .On<UmOpenStockSearch>([&](ovp::WPARAM, ovp::LPARAM) { ++searches; })
            .Or([] { return ovp::LRESULT(0); });
    }
};

void Key(QWidget* w, int key, QEvent::Type type)
{
    QKeyEvent e(type, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Type(CStkWnd& picker, const char16_t* text)
{
    picker.Edit()->setText(QString::fromUtf16(text));
    Key(picker.Edit(), Qt::Key_A, QEvent::KeyRelease);
}

StockList SixStocks()
{
    return {S(u"000030", u"LG전자"),     S(u"005930", u"삼성전기"), S(u"005935", u"삼성전자"),
            S(u"000040", u"삼성중공업"), S(u"000050", u"신한지주"), S(u"000060", u"삼성화재")};
}

std::vector<std::u16string> Names(const StockList& l)
{
    std::vector<std::u16string> v;
    for (auto& p : l)
        v.push_back(p->GetTag("HNAME"));
    return v;
}

// A code-mode picker over the six stocks in a shown form, its owner receiving the choices.
struct CodePickerInForm {
    Receiver owner, mainWindow;
    QWidget form;
    QLineEdit* edit = nullptr;
    CodePickerInForm()
    {
        form.resize(300, 60);
        auto* picker = new CStkWnd(owner.handle(), mainWindow.handle(), &form, IDB_PICKER_SEARCH, IDB_PICKER_DROP);
        picker->setGeometry(5, 5, 200, 22);
        picker->stockList = SixStocks();
        picker->codeMode = 1;
        form.show();
        form.activateWindow();
        edit = picker->Edit();
    }
};

}  // namespace

TEST(StockPickerWindow, TypingKeysChoicesAndTheDropList)
{
    Receiver owner, mainWindow;
    ovp::test::Offscreen<CStkWnd> picker(owner.handle(), mainWindow.handle(), nullptr, IDB_PICKER_SEARCH,
                                         IDB_PICKER_DROP);
    picker->resize(200, 22);
    picker->stockList = SixStocks();
    picker->recentList = {picker->stockList[0], picker->stockList[4]};
    picker->codeMode = 1;

    Type(*picker, u"삼성");
    EXPECT_EQ(Names(picker->DropRows()), (std::vector<std::u16string>{u"삼성전기", u"삼성전자", u"삼성중공업"}));
    EXPECT_TRUE(picker->DropListVisible());
    ovp::test::ServeFor(0ms);
    ASSERT_FALSE(mainWindow.dropStates.empty());
    EXPECT_EQ(mainWindow.dropStates.back(), picker->DropList().handle().toWParam());

    // Up on the fresh list: the last row; Down then stays there; Home: the first.
    Key(picker->Edit(), Qt::Key_Up, QEvent::KeyPress);
    EXPECT_EQ(picker->CurrentRow(), 2);
    Key(picker->Edit(), Qt::Key_Home, QEvent::KeyPress);
    EXPECT_EQ(picker->CurrentRow(), 0);
    Key(picker->Edit(), Qt::Key_PageUp, QEvent::KeyPress);  // moves down
    EXPECT_EQ(picker->CurrentRow(), 1);
    EXPECT_EQ(picker->GetText(), QStringLiteral("삼성전자"));  // the current row's name, without filtering

    // Enter chooses it: code mode writes the code and posts lParam 0.
    Key(picker->Edit(), Qt::Key_Return, QEvent::KeyPress);
    ovp::test::ServeFor(0ms);
    ASSERT_EQ(owner.picked.size(), 1u);
    EXPECT_EQ(owner.picked[0].stock->GetTag("SHCODE"), u"005935");
    EXPECT_EQ(owner.picked[0].tag, 0);
    EXPECT_EQ(picker->GetText(), QStringLiteral("005935"));
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(mainWindow.dropStates.back(), 0u);
    ovp::test::ServeUntil([&] { return !picker->DropListVisible(); }, 2s);
    EXPECT_FALSE(picker->DropListVisible());

    // The release of Enter filters the written code again and chooses the stock once more.
    Key(picker->Edit(), Qt::Key_Return, QEvent::KeyRelease);
    ovp::test::ServeFor(0ms);
    ASSERT_EQ(owner.picked.size(), 2u);
    EXPECT_EQ(owner.picked[1].stock, owner.picked[0].stock);

    // Latin letters are typed upper-case.
    picker->Edit()->setText(QString());
    QKeyEvent lower(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
    QApplication::sendEvent(picker->Edit(), &lower);
    EXPECT_EQ(picker->GetText(), QStringLiteral("K"));

    // The drop button lists the recent stocks, newest first; the main window's close request hides it.
    windowtest::Click(picker->DropButton(), QPoint(3, 3));
    EXPECT_EQ(Names(picker->DropRows()), (std::vector<std::u16string>{u"신한지주", u"LG전자"}));
    EXPECT_TRUE(picker->DropListVisible());
    // A close request from the picker's own button leaves it open.
    ovp::Post<UmCloseDropdown>(picker.handle(), picker->DropButton()->handle().toWParam(), 0);
    ovp::test::ServeFor(300ms);
    EXPECT_TRUE(picker->DropListVisible());
    ovp::Post<UmCloseDropdown>(picker.handle(), 0, 0);
    ovp::test::ServeUntil([&] { return !picker->DropListVisible(); }, 2s);
    EXPECT_FALSE(picker->DropListVisible());

    // Name mode: the name goes into the edit, the tag with the message, and the picker hides.
    picker->codeMode = 0;
    picker->selectTag = 77;
    Type(*picker, u"신한");
    Key(picker->Edit(), Qt::Key_Return, QEvent::KeyPress);
    ovp::test::ServeFor(0ms);
    ASSERT_EQ(owner.picked.size(), 3u);
    EXPECT_EQ(owner.picked[2].tag, 77);
    EXPECT_EQ(owner.picked[2].stock->GetTag("HNAME"), u"신한지주");
    EXPECT_FALSE(picker->isVisible());
}

TEST(StockPickerWindow, DropListClicksButtonsTabAndFocus)
{
    Receiver owner, mainWindow;
    QWidget form;
    form.resize(400, 120);
    auto* before = new QLineEdit(&form);
    before->setGeometry(5, 5, 100, 22);
    auto* picker = new CStkWnd(owner.handle(), mainWindow.handle(), &form, IDB_PICKER_SEARCH, IDB_PICKER_DROP);
    picker->setGeometry(110, 5, 200, 22);
    auto* after = new QLineEdit(&form);
    after->setGeometry(5, 40, 100, 22);
    form.show();
    form.activateWindow();
    picker->stockList = SixStocks();
    picker->codeMode = 1;

    // The search button asks the owner for the full search.
    windowtest::Click(picker->SearchButton(), QPoint(3, 3));
    EXPECT_EQ(owner.searches, 1);

    Type(*picker, u"삼성");
    ASSERT_TRUE(picker->DropListVisible());
    CStkListWnd& list = picker->DropList();
    EXPECT_EQ(list.windowTitle(), QStringLiteral("SCH-LIST"));
    EXPECT_EQ(list.geometry(), QRect(picker->mapToGlobal(QPoint(0, 25)), QSize(230, 200)));
    Key(picker->Edit(), Qt::Key_Down, QEvent::KeyPress);
    const QImage shot = list.grab().toImage();
    windowtest::SaveGrab(shot, "picker_drop_list.png");
    // The selected first row white on blue, the others black on white.
    EXPECT_EQ(shot.pixel(3, 3) & 0xFFFFFF, 0x3399FFu);
    EXPECT_EQ(shot.pixel(3, CStkListWnd::kRowHeight + 3) & 0xFFFFFF, 0xFFFFFFu);
    windowtest::SaveGrab(form.grab().toImage(), "picker_form.png");

    // A click below the rows only hides the list: nothing is chosen.
    windowtest::Click(&list, QPoint(10, 4 * CStkListWnd::kRowHeight + 5));
    ovp::test::ServeUntil([&] { return !picker->DropListVisible(); }, 2s);
    EXPECT_FALSE(picker->DropListVisible());
    EXPECT_TRUE(owner.picked.empty());

    // A click on a row chooses its stock.
    Type(*picker, u"삼성");
    windowtest::Click(&list, QPoint(10, CStkListWnd::kRowHeight + 5));
    ovp::test::ServeFor(0ms);
    ASSERT_EQ(owner.picked.size(), 1u);
    EXPECT_EQ(owner.picked[0].stock->GetTag("HNAME"), u"삼성전자");
    EXPECT_EQ(picker->GetText(), QStringLiteral("005935"));
    ovp::test::ServeUntil([&] { return !picker->DropListVisible(); }, 2s);

    // The main window's close request posted to the list hides it too.
    Type(*picker, u"삼성");
    ASSERT_TRUE(picker->DropListVisible());
    ovp::Post<UmCloseDropdown>(list.handle(), 0, 0);
    ovp::test::ServeUntil([&] { return !picker->DropListVisible(); }, 2s);
    EXPECT_FALSE(picker->DropListVisible());
    EXPECT_EQ(mainWindow.dropStates.back(), 0u);

    // Tab in code mode leaves the picker for the next tab stop of the form, Shift+Tab the one before.
    picker->Edit()->setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(picker->Edit(), &tab);
    EXPECT_EQ(form.focusWidget(), after);
    picker->Edit()->setFocus();
    QKeyEvent backTab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(picker->Edit(), &backTab);
    EXPECT_EQ(form.focusWidget(), before);

    // The picker losing the focus closes its list.
    Type(*picker, u"삼성");
    ASSERT_TRUE(picker->DropListVisible());
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(picker, &out);
    ovp::test::ServeUntil([&] { return !picker->DropListVisible(); }, 2s);
    EXPECT_FALSE(picker->DropListVisible());
}

// A left click in the edit selects its whole text, also when the edit holds the focus already
// (after a choice the picker gives it the focus and selects the code 200 ms later, which a busy
// program takes before or after the user's click): the next code typed replaces the code shown
// instead of landing inside it, and chooses its stock.
TEST(StockPickerWindow, AClickSelectsTheWholeTextAndTheNextCodeReplacesIt)
{
    CodePickerInForm f;
    Receiver& owner = f.owner;
    QWidget& form = f.form;
    QLineEdit* edit = f.edit;
    const auto typeKeys = [&](const QString& keys) {
        windowtest::TypeKeys(edit, keys);
        ovp::test::ServeFor(0ms);
    };
    const QPoint between(edit->width() / 4, edit->height() / 2);  // amid the digits of a code
    edit->setFocus();
    typeKeys(QStringLiteral("005930"));
    ASSERT_EQ(owner.picked.size(), 1u);
    // The focus timer has selected the code; the click comes after it, then before it.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return edit->selectedText() == QStringLiteral("005930"); }, 2s));
    ASSERT_EQ(form.focusWidget(), edit);
    windowtest::Click(edit, between);
    ovp::test::ServeFor(0ms);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("005930"));
    typeKeys(QStringLiteral("000050"));
    ASSERT_EQ(owner.picked.size(), 2u);
    EXPECT_EQ(owner.picked[1].stock->GetTag("SHCODE"), u"000050");
    windowtest::Click(edit, between);
    ovp::test::ServeFor(0ms);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("000050"));
    // A click on an edit without the focus takes it and selects all as well.
    edit->clearFocus();
    edit->deselect();
    windowtest::Click(edit, between);
    ovp::test::ServeFor(0ms);
    EXPECT_EQ(form.focusWidget(), edit);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("000050"));
}

// Ctrl+A, then a new code typed with a pause in it: the keys of the shortcut change no text, so
// their release neither chooses the stock shown again nor, a moment later, selects the digits
// typed meanwhile (which the next ones would then replace: "30" and the old stock).
TEST(StockPickerWindow, CtrlAThenANewCodeChoosesIt)
{
    CodePickerInForm f;
    Receiver& owner = f.owner;
    QLineEdit* edit = f.edit;
    edit->setFocus();
    windowtest::TypeKeys(edit, QStringLiteral("000030"));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return owner.picked.size() == 1u; }, 2s));
    ovp::test::ServeFor(300ms);  // the focus timer has run
    const auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text = {}) {
        QKeyEvent e(type, key, mods, text);
        QApplication::sendEvent(edit, &e);
    };
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    send(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    send(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("000030"));
    windowtest::TypeKeys(edit, QStringLiteral("0059"));
    ovp::test::ServeFor(250ms);  // a person's pause: longer than the focus timer
    windowtest::TypeKeys(edit, QStringLiteral("30"));
    ovp::test::ServeFor(0ms);
    EXPECT_EQ(edit->text(), QStringLiteral("005930"));
    ASSERT_EQ(owner.picked.size(), 2u) << "the shortcut chose the stock shown again";
    EXPECT_EQ(owner.picked[1].stock->GetTag("SHCODE"), u"005930");
    // A paste with Ctrl+V changes the text: its release filters it.
    edit->selectAll();
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    edit->insert(QStringLiteral("000050"));  // what the paste writes
    send(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    ovp::test::ServeFor(0ms);
    ASSERT_EQ(owner.picked.size(), 3u);
    EXPECT_EQ(owner.picked[2].stock->GetTag("SHCODE"), u"000050");
}

// A picker shown as a window of its own gives its edit the focus when it is activated.
TEST(StockPickerWindow, ActivationGivesTheEditTheFocus)
{
    Receiver owner, mainWindow;
    CStkWnd picker(owner.handle(), mainWindow.handle(), nullptr, IDB_PICKER_SEARCH, IDB_PICKER_DROP);
    picker.resize(200, 22);
    picker.show();
    picker.setFocus();
    // The widget that holds the window's focus (the offscreen platform may not activate it).
    ASSERT_NE(picker.focusWidget(), picker.Edit());
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&picker, &activate);
    EXPECT_EQ(picker.focusWidget(), picker.Edit());
}

// Hangul typed through an input method: while a syllable is composed it is only the input
// method's preedit text, and no key release may come for it; the list follows the composed
// syllable at once.
TEST(StockPickerWindow, TheListFollowsTheSyllableInComposition)
{
    Receiver owner, mainWindow;
    ovp::test::Offscreen<CStkWnd> picker(owner.handle(), mainWindow.handle(), nullptr, IDB_PICKER_SEARCH,
                                         IDB_PICKER_DROP);
    picker->resize(200, 22);
    picker->stockList = SixStocks();
    picker->Edit()->setFocus();
    struct Step {
        const char16_t* commit;
        const char16_t* preedit;
        std::vector<std::u16string> names;
    };
    const Step steps[] = {
        {u"", u"신", {u"신한지주"}},
        {u"", u"삼", {u"삼성전기", u"삼성전자", u"삼성중공업"}},  // the run of names (the list's order)
        {u"삼", u"서", {}},                                       // 삼서: no name begins so
        {u"", u"성", {u"삼성전기", u"삼성전자", u"삼성중공업"}},
        {u"성", u"저", {}},
        {u"", u"전", {u"삼성전기", u"삼성전자"}},
    };
    for (const Step& s : steps) {
        QInputMethodEvent im(QString::fromUtf16(s.preedit), {});
        im.setCommitString(QString::fromUtf16(s.commit));
        QApplication::sendEvent(picker->Edit(), &im);
        EXPECT_EQ(Names(picker->DropRows()), s.names) << &s - steps;
        EXPECT_EQ(picker->DropListVisible(), !s.names.empty()) << &s - steps;
    }
    EXPECT_EQ(picker->GetText(), QStringLiteral("삼성"));  // the preedit is not the edit's text yet
    // What the user sees: the picker with the syllable in composition and the list under it.
    const QImage top = picker.Grab();
    const QImage list = picker->DropList().grab().toImage();
    QImage shot(std::max(top.width(), list.width()), top.height() + 3 + list.height(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    {
        QPainter p(&shot);
        p.drawImage(0, 0, top);
        p.drawImage(0, top.height() + 3, list);
    }
    windowtest::SaveGrab(shot, "picker_composed_syllable.png");
}

// The drop list scrolls with a bar at its right when its rows do not fit, and small wheel turns
// (touchpads) add up to rows.
TEST(StockPickerWindow, TheDropListScrollsByItsBarAndSmallWheelTurns)
{
    Receiver owner, mainWindow;
    ovp::test::Offscreen<CStkWnd> picker(owner.handle(), mainWindow.handle(), nullptr, IDB_PICKER_SEARCH,
                                         IDB_PICKER_DROP);
    picker->resize(200, 22);
    StockList many;
    for (int i = 0; i < 30; ++i) {
        const std::u16string code =
            u"1000" + std::u16string(1, char16_t(u'0' + i / 10)) + std::u16string(1, char16_t(u'0' + i % 10));
        many.push_back(S(code.c_str(), (u"삼성" + code).c_str()));
    }
    picker->stockList = many;
    Type(*picker, u"삼성");
    ASSERT_TRUE(picker->DropListVisible());
    CStkListWnd& list = picker->DropList();
    auto* bar = list.findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 30 - CStkListWnd::kHeight / CStkListWnd::kRowHeight);
    for (int i = 0; i < 8; ++i) {  // eight turns of 15: one notch, three rows
        QWheelEvent wheel(QPointF(50, 50), list.mapToGlobal(QPointF(50, 50)), QPoint(0, -3), QPoint(0, -15),
                          Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
        QApplication::sendEvent(&list, &wheel);
    }
    EXPECT_EQ(bar->value(), 3);
    // The bar moves the rows: a click on the first row shown chooses the stock it shows.
    bar->setValue(10);
    windowtest::SaveGrab(list.grab().toImage(), "picker_drop_list_scrolled.png");
    windowtest::Click(&list, QPoint(10, 5));
    ovp::test::ServeFor(0ms);
    ASSERT_EQ(owner.picked.size(), 1u);
    EXPECT_EQ(owner.picked[0].stock->GetTag("SHCODE"), u"100010");
}
