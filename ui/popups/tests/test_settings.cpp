// The settings dialog: what an empty settings packet shows, what "적용" writes back (the login
// keys, the amount kind, the hold value), the automatic-trading page's key filters typed into
// the real edits, and the buttons' results, all inside the dialog's own modal run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <functional>

#include "platform/testing/OffscreenWindow.h"
#include "ui/popups/CPopConfig.h"

namespace ovui {
namespace {

// Does nothing unless OV_SCREENSHOT_DIR is set, so an ordinary run leaves no pictures behind.
void SaveSettingsShot(const QImage& img, const char* name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        img.save(QString::fromUtf8(dir) + "/" + name);
}

// Runs the dialog on `settings` while `steps` drive it from inside its modal loop; its answer and
// how often "적용" reached the owner.
struct Outcome {
    // What the modal run returned: 1 after kOk, 2 after kCancel. The starting 0 is neither of the
    // answers the tests expect.
    int result = 0;
    // Counted in the owner's callback, which kApply and kOk both reach.
    int applies = 0;
};
// DoModalPacket blocks until the dialog ends, so the steps have to be queued before it is called.
// A zero-delay timer fires only once an event loop runs, and that loop is the dialog's own.
Outcome RunConfig(ov::Packet& settings, const std::function<void(CPopConfig&)>& steps)
{
    Outcome run;
    CPopConfig popup([&](ov::Packet& applied) {
        // Compares addresses, not contents: the owner must be handed the very packet the caller
        // passed in, since the tests read the results from it afterwards.
        EXPECT_EQ(&applied, &settings);
        ++run.applies;
    });
    QTimer::singleShot(0, [&] {
        steps(popup);
        // Steps that leave the dialog open would otherwise keep the modal loop running and hang
        // the test. This is also why a case that only applies ends with result 2. Steps that
        // closed it themselves skip this.
        if (popup.isVisible())
            popup.Command(CPopConfig::kCancel);
    });
    run.result = popup.DoModalPacket(settings, nullptr, false);
    return run;
}

// QLineEdit::setText sends no key event, and the filters under test run on a key release, so one
// is sent after the whole text is in place. The filter therefore sees "1500" at once, not digit by
// digit.
void Type(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    // The key code stays Key_A whatever was typed; only the event's text follows the input, so
    // "1500" is released with "0".
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, text.right(1));
    QCoreApplication::sendEvent(edit, &release);
}

TEST(SettingsDialog, AnEmptyPacketShowsTheDefaults)
{
    // WW and HH are the only tags, so the size checked below comes from the packet and the rest
    // from the dialog's defaults.
    ov::Packet settings(u"<PKT><WW>560</WW><HH>450</HH></PKT>");
    RunConfig(settings, [](CPopConfig& c) {
        // Control ids are unique only within a page: 102 is an edit on page 0 and another on page
        // 1. Hence the page index that goes with each id.
        const std::pair<int, const char16_t*> page2[] = {{102, u"100,000"}, {105, u"10"}, {106, u"30"}, {145, u"1"},
                                                         {109, u"3"},       {113, u"-3"}, {114, u"50"}, {116, u"10"},
                                                         {117, u"30"},      {111, u"-"}};
        for (const auto& [id, text] : page2)
            EXPECT_EQ(c.Edit(1, id)->text(), QString::fromUtf16(text)) << id;
        EXPECT_EQ(c.List(142)->currentText(), QStringLiteral("원 (금액)"));
        EXPECT_EQ(c.List(110)->currentText(), QStringLiteral("자동설정"));
        // The hold value can be edited only for types that use one; the default type, the first in
        // the list, does not.
        EXPECT_FALSE(c.Edit(1, 111)->isEnabled());
        EXPECT_FALSE(c.Check(1, 143)->isChecked());
        EXPECT_FALSE(c.Check(0, 106)->isChecked());
        // A missing sound or confirmation tag counts as on, so both pages start fully checked.
        for (int id : {101, 102, 105})
            EXPECT_TRUE(c.Check(2, id)->isChecked()) << id;
        for (int id : {101, 102, 103, 104})
            EXPECT_TRUE(c.Check(3, id)->isChecked()) << id;
        for (int id : {102, 103, 105})
            EXPECT_EQ(c.Edit(0, id)->echoMode(), QLineEdit::Password) << id;
        EXPECT_EQ(c.size(), QSize(560, 450));
        // The four pages, each grabbed.
        const char* shots[] = {"settings-login.png", "settings-trading.png", "settings-sounds.png",
                               "settings-confirm.png"};
        // shots is indexed by page, so it needs a name for each of the kPages pages; a new page
        // needs a new entry.
        for (int page = 0; page < CPopConfig::kPages; ++page) {
            // A click on the page list's row chooses the page.
            const QPoint row(CPopConfig::kListRect.left() + 20, CPopConfig::kListRect.top() + 1 + 20 * page + 10);
            // The point is in the dialog's own coordinates, and the event goes to the dialog
            // itself. Rows are 20 high below a 1 pixel edge, and the extra 10 hits the middle:
            // page 2 is clicked at top + 1 + 40 + 10 = top + 51.
            QMouseEvent press(QEvent::MouseButtonPress, row, c.mapToGlobal(row), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&c, &press);
            EXPECT_EQ(c.CurrentPage(), page);
            // Checks all pages, not just the chosen one, so a previous page left visible
            // underneath is caught.
            for (int other = 0; other < CPopConfig::kPages; ++other)
                EXPECT_EQ(c.Page(other)->isVisible(), other == page);
            SaveSettingsShot(c.grab().toImage(), shots[page]);
        }
    });
}

TEST(SettingsDialog, ApplyWritesEveryKeyByTheRules)
{
    // One run: load `before`, make `change`, apply, then compare the tags in `written`. Tags not
    // listed there are not checked.
    struct Case {
        const char* what;
        const char16_t* before;
        std::function<void(CPopConfig&)> change;
        std::vector<std::pair<const char*, const char16_t*>> written;  // nullptr: absent
    };
    const Case cases[] = {
        {"automatic login off drops the two login passwords and keeps the account password",
         u"<PKT><OVE_ID>demo</OVE_ID><OVE_PWD>pw1</OVE_PWD><OVE_CERT>cert1</OVE_CERT><ACCTPWD>0000</ACCTPWD>"
         u"<OVE_AUTOLOGIN>1</OVE_AUTOLOGIN></PKT>",
         [](CPopConfig& c) { c.Check(0, 106)->setChecked(false); },
         {{"OVE_ID", u"demo"},
          {"OVE_PWD", nullptr},
          {"OVE_CERT", nullptr},
          {"ACCTPWD", u"0000"},
          {"OVE_AUTOLOGIN", u"0"}}},
        {"automatic login on writes what the password edits hold",
         u"<PKT></PKT>",
         [](CPopConfig& c) {
             c.Check(0, 106)->setChecked(true);
             // The packet's text marks its tags with < and >, and the value is expected back with
             // full-width brackets in their place.
             c.Edit(0, 102)->setText(QStringLiteral("a<b>"));
             c.Edit(0, 103)->setText(QStringLiteral("cert"));
         },
         {{"OVE_PWD", u"a＜b＞"}, {"OVE_CERT", u"cert"}, {"ACCTPWD", u""}, {"OVE_AUTOLOGIN", u"1"}}},
        {"won to percent writes WP 1 and BJ and leaves the old WON",
         u"<PKT><WON>250,000</WON></PKT>",
         [](CPopConfig& c) {
             // Changing the index from code does not raise activated, which Qt keeps for the
             // user's choice, so the signal is emitted by hand to make the dialog swap the amount
             // for its percent default, 10.
             c.List(142)->setCurrentIndex(1);
             emit c.List(142)->activated(1);
             EXPECT_EQ(c.Edit(1, 102)->text(), QStringLiteral("10"));
         },
         {{"WP", u"1"}, {"BJ", u"10"}, {"WON", u"250,000"}}},
        {"a hold value 3 for type 3 is written as -3.00",
         u"<PKT><HOLDTP>3</HOLDTP><HOLDV>-1.00</HOLDV></PKT>",
         [](CPopConfig& c) {
             EXPECT_TRUE(c.Edit(1, 111)->isEnabled());
             // No key release follows, so the edit still holds "3" when it is applied; the minus
             // sign and the two decimals come from the write.
             c.Edit(1, 111)->setText(QStringLiteral("3"));
         },
         {{"HOLDTP", u"3"}, {"HOLDV", u"-3.00"}}},
        {"type 1 drops HOLDV",
         u"<PKT><HOLDTP>3</HOLDTP><HOLDV>-1.00</HOLDV></PKT>",
         [](CPopConfig& c) {
             // Index 0 is type 1. Choosing it disables the edit and also removes a HOLDV that the
             // packet already had.
             c.List(110)->setCurrentIndex(0);
             emit c.List(110)->activated(0);
             EXPECT_FALSE(c.Edit(1, 111)->isEnabled());
         },
         {{"HOLDTP", u"1"}, {"HOLDV", nullptr}}},
        {"a page never shown is written back as it loaded, sounds and confirmations too",
         u"<PKT><SELLSD>0</SELLSD><CANCLECF>0</CANCLECF></PKT>",
         [](CPopConfig&) {},
         {{"WP", u"0"},
          {"WON", u"100,000"},
          {"CNT", u"10"},
          {"SEC", u"30"},
          {"RNG", u"1"},
          {"TARGET", u"3"},
          {"BUYP", u"0"},
          {"CUT", u"-3"},
          {"TARGETBJ", u"50"},
          {"SCNT", u"10"},
          {"SSEC", u"30"},
          {"BUYSD", u"1"},
          {"SELLSD", u"0"},
          {"ALARMSD", u"1"},
          {"BUYCF", u"1"},
          {"SELLCF", u"1"},
          {"MODIFYCF", u"1"},
          {"CANCLECF", u"0"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh packet for each case, as applying changes it in place.
        ov::Packet settings(k.before);
        const Outcome run = RunConfig(settings, [&](CPopConfig& c) {
            k.change(c);
            c.Command(CPopConfig::kApply);
            EXPECT_TRUE(c.isVisible());  // "적용" leaves the dialog open
        });
        // The 2 comes from the closing cancel in RunConfig, so the tags read below were written by
        // the apply alone and survived the cancel.
        EXPECT_EQ(run.result, 2);
        EXPECT_EQ(run.applies, 1);
        for (const auto& [key, value] : k.written) {
            // GetTag hands back its second argument for a missing key. That separates a tag that
            // was dropped from one written empty, such as ACCTPWD in the second case.
            if (value)
                EXPECT_EQ(settings.GetTag(key, u"(absent)"), value) << key;
            else
                EXPECT_EQ(settings.GetTag(key, u"(absent)"), u"(absent)") << key;
        }
    }
}

TEST(SettingsDialog, KeyReleasesFilterTheTradingPageEdits)
{
    struct Case {
        int edit;
        // Loads WP as 1, which makes edit 102 a percentage instead of an amount in won.
        bool percent;
        const char* typed;
        const char* shown;
        // Whether the filter leaves its replacement selected, so that the next digit typed
        // overwrites it.
        bool selected;
    };
    // Limits differ by edit: 1500 in 105 is cut to 999, 150 in 114 to 100. A 0 becomes 1 in both
    // 105 and 116, but only 105 selects it. Edit 102 caps 120 at 100 as a percentage, yet takes
    // 1234567 in won and adds separators.
    const Case cases[] = {
        {105, false, "1500", "999", false},  {105, false, "0", "1", true},
        {116, false, "0", "1", false},       {106, false, "abc", "1", false},
        {102, true, "120", "100", false},    {102, false, "1234567", "1,234,567", false},
        {114, false, "150", "100", false},   {109, false, "3a", "3", false},
        {113, false, "-2.5", "-2.5", false}, {145, false, "1%", "1", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        ov::Packet settings(k.percent ? u"<PKT><WP>1</WP></PKT>" : u"<PKT></PKT>");
        RunConfig(settings, [&](CPopConfig& c) {
            c.ShowPage(1);
            QLineEdit* edit = c.Edit(1, k.edit);
            Type(edit, QString::fromUtf8(k.typed));
            EXPECT_EQ(edit->text(), QString::fromUtf8(k.shown)) << k.edit;
            EXPECT_EQ(edit->hasSelectedText(), k.selected) << k.edit;
        });
    }
}

// A key pressed and released in an edit, as the keyboard sends it.
void Key(QLineEdit* edit, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    // Unlike Type, the press goes through the edit's own handling, which inserts the character at
    // the caret or replaces the selection.
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(edit, &press);
    // The release then runs the dialog's filter, so the text may be rewritten after each character
    // and before the next one.
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(edit, &release);
}

TEST(SettingsDialog, SelectAllAndTypingReplacesAndARewriteKeepsTheCaretAmongTheDigits)
{
    struct Case {
        int edit;
        const char* start;
        int caret;  // -1: Ctrl+A first
        const char* typed;
        const char* shown;
    };
    // In the last case, 5 after the first digit gives "1500,000", rewritten as "1,500,000" with
    // the caret still behind the 5; 2 then gives "15,200,000". A caret thrown to the end would
    // give "15,000,002".
    const Case cases[] = {
        {102, "100,000", -1, "500000", "500,000"},
        {105, "100", -1, "5", "5"},
        {116, "10", -1, "20", "20"},
        {109, "3.00", -1, "4.5", "4.5"},
        // Typed inside the number: the separators move, the caret stays after what was typed.
        {102, "100,000", 1, "52", "15,200,000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.start) + " " + k.typed);
        ov::Packet settings(u"<PKT></PKT>");
        RunConfig(settings, [&](CPopConfig& c) {
            c.ShowPage(1);
            QLineEdit* edit = c.Edit(1, k.edit);
            edit->setText(QString::fromUtf8(k.start));
            if (k.caret < 0) {
                Key(edit, Qt::Key_Control, Qt::ControlModifier);
                // The releases of Ctrl and of Ctrl+A reach the filter too, and must not cost the
                // edit its selection, or typing would add to the old text.
                Key(edit, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
                EXPECT_EQ(edit->selectedText(), QString::fromUtf8(k.start));
            } else {
                edit->setCursorPosition(k.caret);
            }
            // Qt's digit keys are consecutive, so '5' maps to Key_0 + 5; `typed` may hold only
            // digits and a period. For "4.5" the filter meets a bare "4." on the way and has to
            // let it stand.
            for (const char ch : std::string(k.typed))
                Key(edit, Qt::Key(ch == '.' ? Qt::Key_Period : Qt::Key_0 + (ch - '0')), Qt::NoModifier,
                    QString(QChar(ch)));
            EXPECT_EQ(edit->text(), QString::fromUtf8(k.shown)) << k.edit;
        });
    }
}

TEST(SettingsDialog, OkAppliesAndEndsCancelKeepsWhatWasApplied)
{
    ov::Packet settings(u"<PKT><CNT>10</CNT></PKT>");
    Outcome run = RunConfig(settings, [](CPopConfig& c) {
        c.Edit(1, 105)->setText(QStringLiteral("7"));
        c.Command(CPopConfig::kApply);
        // The 8 is typed after the apply and thrown away by the cancel, so CNT stays at 7.
        c.Edit(1, 105)->setText(QStringLiteral("8"));
        c.Command(CPopConfig::kCancel);
    });
    EXPECT_EQ(run.result, 2);
    EXPECT_EQ(run.applies, 1);
    EXPECT_EQ(settings.GetTag("CNT"), u"7");

    // The second dialog runs on the same packet and so must load the 7 that the first one wrote.
    run = RunConfig(settings, [](CPopConfig& c) {
        EXPECT_EQ(c.Edit(1, 105)->text(), QStringLiteral("7"));
        c.Edit(1, 105)->setText(QStringLiteral("9"));
        // Goes through the button's click signal instead of Command. OK applies by itself before
        // it ends, hence one apply and result 1.
        c.Button(CPopConfig::kOk)->click();
    });
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.applies, 1);
    EXPECT_EQ(settings.GetTag("CNT"), u"9");
}

}  // namespace
}  // namespace ovui
