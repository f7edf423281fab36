// Dialogs, tray, sound and URL opening: the Qt services under the offscreen platform and the
// scripted doubles that other modules' tests rely on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "platform/shell/DesktopUrlOpener.h"
#include "platform/shell/DialogService.h"
#include "platform/shell/ProcessSoundService.h"
#include "platform/shell/QtDialogService.h"
#include "platform/shell/QtTrayService.h"
#include "platform/testing/RecordingSoundService.h"
#include "platform/testing/RecordingUrlOpener.h"
#include "platform/testing/ScriptedDialogService.h"
#include "platform/testing/ScriptedTrayIcon.h"
#include "platform/testing/ScriptedTrayService.h"
#include "platform/tests/QStringPrinter.h"
#include "platform/tests/QtEventWait.h"

using namespace ovp;

namespace {

// Runs action on the first modal widget that appears (the box the code under test opens).
void WhenModal(std::function<void(QWidget*)> action)
{
    // Callers arm this before a call that blocks, and the timer then fires inside the event loop
    // which that call runs. The application owns the timer, so one that never meets a modal widget
    // is still deleted in the end.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopping comes before the action, which may itself let events run; a further timeout
            // would otherwise act on the box twice. The timer is inside its own signal here, so it
            // is deleted later and not at once.
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start(5);
}

// Delivers the key straight to the widget and returns once it is handled, so neither keyboard
// focus nor a window system is needed. sendEvent does not take ownership, which is why the event
// can live on the stack.
void PressKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// The whole label has to match, with the & that marks its shortcut key, as in "예(&Y)". The result
// is null when no button has that text.
QPushButton* ButtonNamed(QWidget* box, const QString& text)
{
    for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Waits, pumping events, until done() holds or the generous limit passes.
bool WaitUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    return ServeEventsUntil(done, limitMs, 5);
}

}  // namespace

// ---- Message-box styles -------------------------------------------------------------------------

TEST(MessageBoxCodes, ButtonsDefaultAndEscapeFollowWindows)
{
    // An escape of 0 means that Esc gives no answer, as in the sets that have neither Cancel nor a
    // lone OK. For MB_YESNO | MB_DEFBUTTON2 the buttons are Yes and No, Enter takes the second and
    // gives IDNO, and Esc gives 0. The icon bits change none of the three results.
    struct Case {
        UINT type;
        std::vector<int> buttons;
        int enter;
        int escape;
    } cases[] = {
        {MB_OK, {IDOK}, IDOK, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, 0},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL, IDCANCEL},
        {MB_YESNO | MB_ICONEXCLAMATION, {IDYES, IDNO}, IDYES, 0},
        {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, 0},
        {MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, IDYES, 0},  // no third button: the first
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
        {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCANCEL, IDCANCEL},
        {0xE, {IDOK}, IDOK, IDOK},  // unknown set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(MessageBoxButtons(c.type), c.buttons);
        EXPECT_EQ(MessageBoxDefaultAnswer(c.type), c.enter);
        EXPECT_EQ(MessageBoxEscapeAnswer(c.type), c.escape);
    }
}

// ---- The Qt dialog service --------------------------------------------------------------------

TEST(QtDialogService, MessageBoxShowsKoreanButtonsAndMapsTheAnswer)
{
    QtDialogService service;
    struct Case {
        UINT type;
        // Plays the user, from inside the box's own event loop. It has to end the box sooner or
        // later, or messageBox does not return.
        std::function<void(QWidget*)> user;
        int expected;
    } cases[] = {
        {MB_YESNO | MB_ICONEXCLAMATION, [](QWidget* b) { ButtonNamed(b, "아니요(&N)")->click(); }, IDNO},
        {MB_YESNO, [](QWidget* b) { ButtonNamed(b, "예(&Y)")->click(); }, IDYES},
        {MB_OKCANCEL, [](QWidget* b) { PressKey(b, Qt::Key_Escape); }, IDCANCEL},
        {MB_OK | MB_ICONSTOP, [](QWidget* b) { PressKey(b, Qt::Key_Escape); }, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, [](QWidget* b) { PressKey(b, Qt::Key_Return); }, IDNO},
        {MB_ABORTRETRYIGNORE, [](QWidget* b) { ButtonNamed(b, "무시(&I)")->click(); }, IDIGNORE},
        // Esc does nothing on a Yes/No box; only a button ends it.
        {MB_YESNO,
         [](QWidget* b) {
             PressKey(b, Qt::Key_Escape);
             // The look is delayed so that a close caused by Esc would have had time to take
             // effect. The box is the timer's context, so nothing runs if it has gone. The click
             // then ends the box and lets the test go on.
             QTimer::singleShot(20, b, [b] {
                 ASSERT_TRUE(b->isVisible());
                 ButtonNamed(b, "예(&Y)")->click();
             });
         },
         IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QString seenTitle, seenText;
        // The title and text are copied while the box is open, since it may be gone once
        // messageBox returns. Capturing locals by reference works because that call blocks in this
        // same scope until the box is answered.
        WhenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            seenTitle = box->windowTitle();
            seenText = box->text();
            c.user(box);
        });
        EXPECT_EQ(service.messageBox(nullptr, "계좌비밀번호를 확인 하세요", "비밀번호오류", c.type), c.expected);
        EXPECT_EQ(seenTitle, "비밀번호오류");
        EXPECT_EQ(seenText, "계좌비밀번호를 확인 하세요");
    }
}

TEST(QtDialogService, MessageBoxFromAWorkerIsShownByTheGuiThread)
{
    QtDialogService service;
    QThread* boxThread = nullptr;
    WhenModal([&](QWidget* box) {
        boxThread = box->thread();
        ButtonNamed(box, "확인")->click();
    });
    // -1 is none of the answers a box can give, so any other value shows that the worker's call
    // has returned.
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = service.messageBox(nullptr, "text", "caption", MB_OKCANCEL); });
    // This thread has to serve events while the worker waits, because the box is shown here.
    // Joining the worker first would leave both threads waiting for each other.
    ASSERT_TRUE(WaitUntil([&] { return answer != -1; }));
    worker.join();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(boxThread, qApp->thread());
}

TEST(QtDialogService, ModalRunReturnsTheEndCode)
{
    QtDialogService service;
    struct Case {
        const char* name;
        std::function<void(QWidget&)> during;  // what happens while the run is on
        int expected;
    } cases[] = {
        {"ended by the window", [&](QWidget& w) { service.endModal(w, 1); }, 1},
        {"ended twice: the first code counts",
         [&](QWidget& w) {
             service.endModal(w, 7);
             service.endModal(w, 1);
         },
         7},
        {"closed by its close box", [](QWidget& w) { w.close(); }, IDCANCEL},
    };
    QWidget owner;
    owner.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new popup, so an end code left from one run cannot reach the next.
        QWidget popup(&owner, Qt::Window);
        bool wasModal = false;
        // Set up before runModal because that call blocks; the timer fires in its loop. The
        // owner's visibility is checked as well, since a modal run must not hide the window behind
        // it.
        QTimer::singleShot(10, &popup, [&] {
            wasModal = QApplication::activeModalWidget() == &popup && owner.isVisible();
            c.during(popup);
        });
        EXPECT_EQ(service.runModal(popup), c.expected);
        EXPECT_TRUE(wasModal);
        EXPECT_FALSE(popup.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    // A window destroyed during its run ends it with Cancel.
    auto* doomed = new QWidget(&owner, Qt::Window);
    // This window is on the heap because it is deleted in the middle of its own run. runModal has
    // to notice that and return without touching it again.
    QTimer::singleShot(10, doomed, [doomed] { delete doomed; });
    EXPECT_EQ(service.runModal(*doomed), IDCANCEL);

    // A window that ended itself while it was built is never shown and gives its code.
    QWidget early(&owner, Qt::Window);
    // An end code given before the run has to be remembered until runModal asks for it.
    service.endModal(early, 2);
    bool shown = false;
    // If runModal served events with the window open, this would fire and see it. If no loop runs,
    // the timer stays pending and goes away with the window, and shown stays false.
    QTimer::singleShot(0, &early, [&] { shown = early.isVisible(); });
    EXPECT_EQ(service.runModal(early), 2);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(early.isVisible());
}

TEST(QtDialogService, OpenFileDialogProposesTheNameAndReturnsTheChoice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile adf(dir.filePath("ConditionToApi.ADF"));
    ASSERT_TRUE(adf.open(QIODevice::WriteOnly));
    adf.close();
    QtDialogService service;
    struct Case {
        const char* name;
        bool accept;
        // No value means the dialog was cancelled, which keeps that apart from any path the user
        // could choose.
        std::optional<QString> expected;
    } cases[] = {
        {"accepted", true, QFileInfo(adf).absoluteFilePath()},
        {"cancelled", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList filters;
        WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            filters = dialog->nameFilters();
            QDialog* d = dialog;  // accept() is public on QDialog only
            c.accept ? d->accept() : d->reject();
        });
        // Only a bare file name is proposed, with the folder passed separately; an accepted dialog
        // must give back the two joined as an absolute path.
        EXPECT_EQ(service.getOpenFileName(nullptr, "*.ADF", "ConditionToApi.ADF", dir.path()), c.expected);
        EXPECT_EQ(filters, QStringList{"*.ADF (*.ADF *.adf)"});
    }
}

TEST(QtDialogService, WindowsFiltersBecomeCaseBlindQtFilters)
{
    // A Windows filter is a row of label and pattern pairs parted by bars, with semicolons between
    // patterns. From "Text|*.txt;*.Log|All|*.*||" the pattern *.txt gains *.TXT, while *.Log gains
    // both *.LOG and *.log; a spelling already present is not repeated. *.* turns into *, which
    // also takes names without a dot. A lone pattern serves as its own label.
    struct Case {
        QString windows;
        QStringList qt;
    } cases[] = {
        {"*.ADF", {"*.ADF (*.ADF *.adf)"}},
        {"조건식 (*.ADF)|*.ADF||", {"조건식 (*.ADF) (*.ADF *.adf)"}},
        {"Text|*.txt;*.Log|All|*.*||", {"Text (*.txt *.TXT *.Log *.LOG *.log)", "All (*)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtDialogService::nameFilters(c.windows), c.qt) << c.windows.toStdString();
}

// ---- The scripted dialog service ----------------------------------------------------------------

TEST(ScriptedDialogService, AnswersFromItsQueuesAndRecordsTheQuestions)
{
    ScriptedDialogService script;
    // From here CurrentDialogService hands out the local script, so it must be taken out again
    // with nullptr before script goes out of scope.
    SetDialogServiceForTesting(&script);
    // Each kind of question has its own queue, and answers within a queue are used in the order
    // given: the first message box gets IDNO and the second IDYES.
    script.answerMessageBox(IDNO);
    script.answerMessageBox(IDYES);
    script.answerOpenFile(QString("/tmp/ConditionToApi.ADF"));
    script.answerModal(1);

    DialogService& d = CurrentDialogService();
    EXPECT_EQ(d.messageBox(nullptr, "q1", "c1", MB_YESNO), IDNO);
    EXPECT_EQ(d.messageBox(nullptr, "q2", "c2", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(d.getOpenFileName(nullptr, "*.ADF", "ConditionToApi.ADF"), QString("/tmp/ConditionToApi.ADF"));
    QWidget popup;
    popup.setWindowTitle("매수");
    popup.setObjectName("COrderBuy");
    EXPECT_EQ(d.runModal(popup), 1);
    EXPECT_EQ(script.unanswered(), 0);
    EXPECT_FALSE(popup.isVisible());

    // Unscripted questions get what Enter (or a cancelled dialog) would give, and are counted.
    EXPECT_EQ(d.messageBox(nullptr, "q3", "c3", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(d.getOpenFileName(nullptr, "*.ADF", "x.ADF"), std::nullopt);
    EXPECT_EQ(d.runModal(popup), IDCANCEL);
    EXPECT_EQ(script.unanswered(), 3);

    // A popup that ends itself while it is built keeps its own code; the script is not used.
    script.answerModal(1);
    // The code 2 set here wins over the scripted 1, which stays in its queue. The first run
    // therefore returns 2 and the second returns 1.
    d.endModal(popup, 2);
    EXPECT_EQ(d.runModal(popup), 2);
    EXPECT_EQ(d.runModal(popup), 1);

    const auto asked = script.asked();
    // Four scripted questions, three unscripted ones and the last two modal runs make nine, so a
    // run that had already ended itself is recorded too. The indexes below rely on this order.
    ASSERT_EQ(asked.size(), 9u);
    using K = ScriptedDialogService::Question::Kind;
    EXPECT_EQ(asked[1].kind, K::MessageBox);
    EXPECT_EQ(asked[1].text, "q2");
    EXPECT_EQ(asked[1].caption, "c2");
    EXPECT_EQ(asked[1].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(asked[2].kind, K::OpenFile);
    EXPECT_EQ(asked[2].filter, "*.ADF");
    EXPECT_EQ(asked[2].proposedName, "ConditionToApi.ADF");
    EXPECT_EQ(asked[3].kind, K::Modal);
    EXPECT_EQ(asked[3].caption, "매수");
    EXPECT_EQ(asked[3].objectName, "COrderBuy");
    SetDialogServiceForTesting(nullptr);
}

// The answer comes as under a real dialog: out of a loop in which what was posted meanwhile runs
// (and a popup may end itself), and on the GUI thread while a worker that asked waits.
TEST(ScriptedDialogService, AnswersOutOfANestedLoopOnTheGuiThread)
{
    ScriptedDialogService script;
    SetDialogServiceForTesting(&script);
    DialogService& d = CurrentDialogService();

    bool postRan = false;
    // Posted before the question is asked: without an event loop inside messageBox, this would
    // still be pending when the answer came back.
    QTimer::singleShot(0, qApp, [&] { postRan = true; });
    script.answerMessageBox(IDYES);
    EXPECT_EQ(d.messageBox(nullptr, "q", "c", MB_YESNO), IDYES);
    EXPECT_TRUE(postRan);

    QWidget popup;
    script.answerModal(1);
    // The popup ends itself from inside the loop, before the scripted answer is applied, so its
    // own code 2 is the result.
    QTimer::singleShot(0, qApp, [&] { d.endModal(popup, 2); });
    EXPECT_EQ(d.runModal(popup), 2);
    EXPECT_EQ(d.runModal(popup), 1);  // the scripted answer was kept for the next run

    std::atomic<bool> answered{false};
    bool waitedForTheGuiThread = false;
    int workerGot = 0;
    // Nothing is scripted for this question, so the worker gets what Enter would give on OK and
    // Cancel, which is IDOK. workerGot can be a plain int because it is read only after the join.
    std::thread worker([&] {
        workerGot = d.messageBox(nullptr, "from a worker", "c", MB_OKCANCEL);
        answered = true;
    });
    // This thread serves no events while it sleeps. If the double answered on the worker's own
    // thread, the answer would very likely be in by now, and the flag read next would show it.
    QThread::msleep(100);
    waitedForTheGuiThread = !answered;
    EXPECT_TRUE(ServeEventsUntil([&] { return answered.load(); }, 10000, 1));
    worker.join();
    EXPECT_TRUE(waitedForTheGuiThread);
    EXPECT_EQ(workerGot, IDOK);
    EXPECT_EQ(script.asked().back().text, "from a worker");
    SetDialogServiceForTesting(nullptr);
}

// ---- Tray ------------------------------------------------------------------------------------

TEST(QtTrayService, NoNotificationAreaMeansNoIconButNoFailure)
{
    QtTrayService service;
    // The remaining checks hold only where there is no tray, so the test stops here on a platform
    // that has one.
    ASSERT_FALSE(service.available()) << "the offscreen platform has no tray host";
    auto icon = service.createIcon();
    icon->setIcon(13003, QIcon());
    icon->setToolTip("오르반트레이더");
    icon->setMenu({{32772, "오르반트레이더 종료"}});
    EXPECT_FALSE(icon->show());
    EXPECT_FALSE(icon->isShown());
    icon->hide();
}

TEST(ScriptedTrayService, IconKeepsStateAndDeliversClicksAndCommands)
{
    ScriptedTrayService service;
    SetTrayServiceForTesting(&service);
    auto icon = CurrentTrayService().createIcon();
    ASSERT_EQ(service.icons().size(), 1u);
    // The same icon seen from the desktop's side: the test clicks and chooses through seen, while
    // icon is the side that program code holds. The reference must not be used after icon is
    // reset.
    ScriptedTrayIcon& seen = *service.icons().front();

    std::vector<int> commands;
    std::vector<TrayClick> clicks;
    icon->setCommandHandler([&](int id) { commands.push_back(id); });
    icon->setClickHandler([&](TrayClick c) { clicks.push_back(c); });
    icon->setIcon(13004, QIcon());
    // Longer than the limit on purpose: of the 200 characters set here, the first check on the
    // tooltip expects just kMaxToolTip to remain.
    icon->setToolTip(QString(200, QChar(u'가')));
    icon->setMenu({{32772, "오르반트레이더 종료"}, {0, {}}, {32773, "사용 안 함", false}});

    EXPECT_FALSE(seen.click(TrayClick::Left)) << "a hidden icon cannot be clicked";
    ASSERT_TRUE(icon->show());
    EXPECT_EQ(seen.iconId(), 13004);
    EXPECT_EQ(seen.toolTip().size(), TrayIcon::kMaxToolTip);
    EXPECT_TRUE(seen.click(TrayClick::Right));
    EXPECT_TRUE(seen.click(TrayClick::Double));
    EXPECT_TRUE(seen.choose(32772));
    EXPECT_FALSE(seen.choose(32773)) << "disabled item";
    EXPECT_FALSE(seen.choose(0)) << "separator";
    EXPECT_FALSE(seen.choose(99999)) << "no such item";
    // Refused choices must not reach the handler either, so only 32772 is in the list. In the same
    // way the click on the hidden icon is absent from clicks.
    EXPECT_EQ(commands, std::vector<int>{32772});
    EXPECT_EQ(clicks, (std::vector<TrayClick>{TrayClick::Right, TrayClick::Double}));

    icon.reset();
    EXPECT_TRUE(service.icons().empty());

    // A service made with false plays a desktop without a tray, where show() fails as it does with
    // the real service above.
    ScriptedTrayService noHost(false);
    auto hidden = noHost.createIcon();
    EXPECT_FALSE(hidden->show());
    EXPECT_FALSE(hidden->isShown());
    SetTrayServiceForTesting(nullptr);
}

// ---- Sound ------------------------------------------------------------------------------------

TEST(ProcessSoundService, PlaysDetachedWithThePathAsOneArgument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder name a shell would take apart: it must reach the player whole.
    const QString folder = dir.filePath("snd dir;$(touch pwned)");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile wav(folder + "/369.wav");
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write("RIFF");
    wav.close();

    // The player logs its arguments, then holds until the test lets it go: play() must have
    // returned long before that.
    const QString log = dir.filePath("log");
    const QString go = dir.filePath("go");
    const QString player = dir.filePath("player");
    QFile script(player);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Each argument is logged on a line of its own, so a path split at its space would show up as
    // extra lines. The wait for the go file ends by itself after 600 rounds of 0.05 seconds, about
    // 30 seconds, so a failed test leaves no player behind for good.
    script.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                         "i=0; while [ ! -e '%2' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                         "echo done >> '%1'\n")
                     .arg(log, go)
                     .toUtf8());
    // Closing writes out the buffered text, so the script is complete before anything starts it;
    // the execute permission set next is needed to run it.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The first player does not exist, so a sound is heard only if the service goes on to the next
    // one in the list.
    ProcessSoundService sound(folder, {"/no/such/player", player});
    sound.play(370);  // no such file: silence
    sound.play(369);
    // Reads the log afresh on each call, and gives an empty list until the player has created it.
    auto lines = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList{};
    };
    // Two lines are the whole argument list: "--", which ends the options, and the path. The
    // player then waits for the go file, so "done" cannot be there yet.
    ASSERT_TRUE(WaitUntil([&] { return lines().size() >= 2; }));
    EXPECT_FALSE(lines().contains("done")) << "the player is still playing";
    // Opening for writing creates the empty file the player is waiting for; the temporary QFile
    // closes it at once.
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(WaitUntil([&] { return lines().contains("done"); }));
    // The exact list also shows that the path came through in one piece and that play(370) started
    // no player.
    EXPECT_EQ(lines(), (QStringList{"--", folder + "/369.wav", "done"}));
    // A shell would have run the command inside the folder name and left this file in the working
    // folder.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));

    // Nothing installed to play with: silence, no failure.
    ProcessSoundService none(folder, {"no-such-player-anywhere"});
    // These calls return nothing to check; the test passes if they come back without a crash or an
    // exception.
    none.play(369);
    none.playFile(folder + "/369.wav");
}

TEST(RecordingSoundService, RecordsRequestsInOrder)
{
    RecordingSoundService rec;
    SetSoundServiceForTesting(&rec);
    CurrentSoundService().play(369);
    CurrentSoundService().playFile("/x/alarm.wav");
    CurrentSoundService().play(373);
    using R = RecordingSoundService::Request;
    // Both kinds of request share one list, which keeps their order: a numbered sound has an empty
    // path, and a file is recorded with number 0.
    EXPECT_EQ(rec.requests(), (std::vector<R>{{369, {}}, {0, "/x/alarm.wav"}, {373, {}}}));
    SetSoundServiceForTesting(nullptr);
}

// ---- URL opening --------------------------------------------------------------------------------

TEST(UrlOpener, OnlyWebAndMailAddressesAreOpened)
{
    struct Case {
        QString url;
        bool openable;
    } cases[] = {
        {"http://www.example.co.kr/news?id=1", true},
        {"https://example.com", true},
        {"HTTPS://EXAMPLE.COM/x", true},
        {"mailto:help@example.com", true},
        {"  https://example.com/padded  ", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"smb://host/share", false},
        {"/usr/bin/xterm", false},
        {"iexplore.exe", false},
        {"http://", false},
        {"mailto:", false},
        {"", false},
    };
    RecordingUrlOpener rec;
    SetUrlOpenerForTesting(&rec);
    for (const Case& c : cases) {
        EXPECT_EQ(UrlOpener::isOpenable(c.url), c.openable) << c.url.toStdString();
        EXPECT_EQ(CurrentUrlOpener().openUrl(c.url), c.openable) << c.url.toStdString();
    }
    // Refused addresses are recorded as well, so there is one request for each case and not only
    // for those that were opened.
    ASSERT_EQ(rec.requests().size(), std::size(cases));
    EXPECT_EQ(rec.requests()[0].url, "http://www.example.co.kr/news?id=1");
    SetUrlOpenerForTesting(nullptr);

    // The real opener refuses the same addresses before anything is started.
    DesktopUrlOpener desktop;
    for (const Case& c : cases) {
        // Only the refused addresses go to the real opener, because an accepted one would start a
        // browser or mail program on the machine running the tests.
        if (!c.openable) {
            EXPECT_FALSE(desktop.openUrl(c.url)) << c.url.toStdString();
        }
    }
}
