// The window kit: typed message declarations (owned payloads freed when they cannot arrive,
// borrowed ones valid for the send, handlers of the wrong type rejected by the compiler), the
// widget-window base driven by its messages and grabbed to an image, and the resource table.
#include <atomic>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QCloseEvent>
#include <QPainter>
#include <gtest/gtest.h>

#include "TestWindow.h"
#include "platform/clock/Clock.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/resources/ResourceTable.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/WidgetWindow.h"

using namespace ovp;
using namespace std::chrono_literals;

namespace {

// A payload that counts its live copies, so a leak or a double free shows in the count (and
// under ASan).
struct Note {
    static inline std::atomic<int> live{0};
    explicit Note(std::string t) : text(std::move(t)) { ++live; }
    ~Note() { --live; }
    Note(const Note&) = delete;
    std::string text;
};
struct Other {};

using NoteOwned = OwnedMessage<WM_USER + 10, Note>;
using NoteBorrowed = BorrowedMessage<WM_USER + 11, Note>;
using NoteReadOnly = BorrowedMessage<WM_USER + 12, const Note>;
using Ping = ValueMessage<WM_USER + 13>;

// Handlers of the wrong type do not compile: each line is what a mistaken handler would be.
static_assert(HandlerFor<NoteOwned, void (*)(WPARAM, std::unique_ptr<Note>)>);
static_assert(!HandlerFor<NoteOwned, void (*)(WPARAM, Note*)>, "an owned payload is never a raw pointer");
static_assert(!HandlerFor<NoteOwned, void (*)(WPARAM, LPARAM)>, "no lParam by convention");
static_assert(!HandlerFor<NoteOwned, void (*)(WPARAM, std::unique_ptr<Other>)>);
static_assert(HandlerFor<NoteBorrowed, void (*)(WPARAM, Note&)>);
static_assert(HandlerFor<NoteBorrowed, LRESULT (*)(WPARAM, const Note&)>);
static_assert(!HandlerFor<NoteBorrowed, void (*)(WPARAM, std::unique_ptr<Note>)>, "a borrowed payload is not adopted");
static_assert(!HandlerFor<NoteBorrowed, void (*)(WPARAM, Other&)>);
static_assert(!HandlerFor<NoteReadOnly, void (*)(WPARAM, Note&)>, "a const payload is not written");
static_assert(HandlerFor<Ping, void (*)(WPARAM, LPARAM)>);
static_assert(!HandlerFor<Ping, void (*)(WPARAM, Note&)>);
// The sending side: Post takes only an owned declaration with a unique_ptr, Send a borrowed one
// with a reference.
template <class M, class... A>
concept CanPost = requires(A... a)
{
    Post<M>(Hwnd{}, WPARAM{}, std::move(a)...);
};
template <class M, class... A>
concept CanSend = requires(A&... a)
{
    Send<M>(Hwnd{}, WPARAM{}, a...);
};
static_assert(CanPost<NoteOwned, std::unique_ptr<Note>>);
static_assert(!CanPost<NoteOwned, Note*>);
static_assert(!CanPost<NoteBorrowed, std::unique_ptr<Note>>, "a borrowed payload is never posted");
static_assert(CanSend<NoteBorrowed, Note>);
static_assert(!CanSend<NoteOwned, Note>, "an owned payload is never sent");
static_assert(!CanSend<NoteBorrowed, Other>);

// A window on a thread of its own whose procedure routes the typed messages.
class NoteWindow : public test::TestWindow {
public:
    std::vector<std::string> got;
    std::atomic<int> handled{0};
    NoteWindow()
    {
        proc = [this](UINT msg, WPARAM w, LPARAM l) {
            return MessageRouter(msg, w, l)
                .On<NoteOwned>([this](WPARAM, std::unique_ptr<Note> n) {
                    got.push_back(n->text);
                    ++handled;
                })
                .On<NoteBorrowed>([this](WPARAM w, Note& n) {
                    got.push_back(n.text);
                    n.text = "answered " + std::to_string(w);
                    ++handled;
                    return LRESULT(7);
                })
                .On<Ping>([this](WPARAM w, LPARAM l) {
                    ++handled;
                    return LRESULT(w + l);
                })
                .Or([] { return 0; });
        };
    }
};

// Runs a NoteWindow on a thread with its own loop; `gate` holds the loop back until released.
struct NoteThread {
    std::unique_ptr<NoteWindow> window;
    std::atomic<Hwnd> hwnd{};
    std::atomic<bool> gate{false};
    std::thread thread;
    explicit NoteThread(bool holdLoop = false)
    {
        gate = !holdLoop;
        thread = std::thread([this] {
            window = std::make_unique<NoteWindow>();
            hwnd = window->Create();
            while (!gate)
                std::this_thread::sleep_for(1ms);
            RunMessageLoop();  // the window's handle ends with its thread
        });
        while (!hwnd.load())
            std::this_thread::sleep_for(1ms);
    }
    void Quit()
    {
        gate = true;
        PostMessage(hwnd, test::WM_QUIT_LOOP);
        thread.join();
    }
    ~NoteThread()
    {
        if (thread.joinable())
            Quit();
    }
};

TEST(TypedMessages, OwnedAndBorrowedPayloadsTable)
{
    Note::live = 0;
    {
        NoteThread t;
        // Owned: posted, adopted by the handler, freed after it.
        EXPECT_TRUE(Post<NoteOwned>(t.hwnd, 0, std::make_unique<Note>("first")));
        // Borrowed: sent from this thread; the handler reads and writes the sender's object, which
        // is valid for the whole send.
        Note mine("second");
        EXPECT_EQ(Send<NoteBorrowed>(t.hwnd, 5, mine), 7);
        EXPECT_EQ(mine.text, "answered 5");
        EXPECT_EQ(Send<Ping>(t.hwnd, 2, 3), 5);
        t.Quit();
        EXPECT_EQ(t.window->handled.load(), 3);
        EXPECT_EQ(Note::live.load(), 1);  // only `mine`
    }
    EXPECT_EQ(Note::live.load(), 0);

    struct Case {
        const char* name;
        bool posted;  // what Post returns
    };
    // Undeliverable owned payloads are freed, wherever delivery fails.
    {
        NoteThread t(/*holdLoop=*/true);
        const Case c{"window destroyed with the payload queued", true};
        EXPECT_EQ(Post<NoteOwned>(t.hwnd, 0, std::make_unique<Note>("queued")), c.posted) << c.name;
        EXPECT_EQ(Note::live.load(), 1) << c.name;
        const Hwnd gone = t.hwnd;
        t.gate = true;
        PostMessage(gone, test::WM_QUIT_LOOP);
        t.thread.join();  // the window went with its thread before or after handling: either way freed
        EXPECT_EQ(Note::live.load(), 0) << c.name;
        EXPECT_FALSE(Post<NoteOwned>(gone, 0, std::make_unique<Note>("late"))) << "window gone";
        EXPECT_EQ(Note::live.load(), 0) << "window gone";
        Note borrowed("x");
        EXPECT_EQ(Send<NoteBorrowed>(gone, 0, borrowed), 0) << "send to a gone window";
        EXPECT_EQ(borrowed.text, "x");
    }
    const Hwnd foreign = Hwnd::make(detail::CurrentProcessId() + 1, 1);
    EXPECT_FALSE(Post<NoteOwned>(foreign, 0, std::make_unique<Note>("elsewhere"))) << "another process";
    EXPECT_EQ(Note::live.load(), 0) << "another process";
    Note borrowed("y");
    EXPECT_EQ(Send<NoteBorrowed>(foreign, 0, borrowed), 0) << "a pointer never leaves the process";
    EXPECT_FALSE(Post<NoteOwned>(Hwnd{}, 0, std::make_unique<Note>("nowhere"))) << "no window";
    EXPECT_EQ(Note::live.load(), 1);  // `borrowed`
}

// A widget window that paints its colour and takes it from a typed message.
using SetColour = ValueMessage<WM_USER + 20>;

class Swatch : public WidgetWindow {
public:
    explicit Swatch(std::string_view title) : WidgetWindow(title, "SwatchClass") { resize(40, 30); }
    QColor colour{Qt::white};
    int closes = 0;
    int timers = 0;
    std::thread::id handledOn;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        handledOn = std::this_thread::get_id();
        return MessageRouter(msg, w, l)
            .On<SetColour>([this](WPARAM rgb, LPARAM) {
                colour = QColor::fromRgb(QRgb(rgb));
                update();
            })
            .OnValue(WM_TIMER, [this](WPARAM, LPARAM) { ++timers; })
            .Or([&] { return WidgetWindow::WindowProc(msg, w, l); });
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), colour);
    }
    void closeEvent(QCloseEvent* e) override
    {
        ++closes;
        WidgetWindow::closeEvent(e);
    }
};

TEST(WidgetWindowBase, MadeDrivenGrabbedAndClosedFromAnotherThread)
{
    test::Offscreen<Swatch> w("견본 창");
    ASSERT_TRUE(IsWindow(w.handle()));
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("견본 창"));
    EXPECT_EQ(FindWindow("SwatchClass", "견본 창"), w.handle());

    w.Send(SetColour::number, qRgb(200, 30, 30));
    const QImage shot = w.Grab();
    ASSERT_EQ(shot.size(), QSize(40, 30));
    EXPECT_EQ(shot.pixelColor(20, 15), QColor(200, 30, 30));

    // WM_CLOSE from a worker arrives on the GUI thread and becomes close().
    const auto gui = std::this_thread::get_id();
    std::thread([h = w.handle()] { PostMessage(h, WM_CLOSE); }).join();
    ASSERT_TRUE(test::ServeUntil([&] { return w->closes == 1; }));
    EXPECT_EQ(w->handledOn, gui);
    EXPECT_FALSE(w->isVisible());

    // Widget and handle have one lifetime.
    const Hwnd h = w.handle();
    w.reset();
    EXPECT_FALSE(IsWindow(h));
}

TEST(WidgetWindowBase, TimersOnTheGuiThreadAndPublishing)
{
    ManualClock clock;
    SetClockForTesting(&clock);
    {
        test::Offscreen<Swatch> w("타이머 창");
        ASSERT_EQ(w->SetTimer(77, 1000), 77u);
        clock.advance(1000ms);
        ASSERT_TRUE(test::ServeUntil([&] { return w->timers == 1; }));
        EXPECT_EQ(w->handledOn, std::this_thread::get_id());
        EXPECT_TRUE(w->KillTimer(77));

        ASSERT_TRUE(w->Publish());
        EXPECT_EQ(FindPublishedWindow("SwatchClass", "타이머 창"), w.handle());
        w->SetWindowText("새 제목");
        EXPECT_EQ(FindPublishedWindow("SwatchClass", "새 제목"), w.handle());
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8("새 제목"));
        const Hwnd h = w.handle();
        w.reset();
        EXPECT_FALSE(FindPublishedWindow("SwatchClass", "새 제목")) << h.value;
    }
    SetClockForTesting(nullptr);
}

// The image-format plugins (Qt's plugins/imageformats) mapped into this process.
std::set<std::string> ImageFormatPlugins()
{
    std::set<std::string> plugins;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (const auto at = line.find("/imageformats/"); at != std::string::npos)
            plugins.insert(line.substr(at));
    return plugins;
}

TEST(ResourceTableLookup, BitmapsStringsMenusAndMissingIds)
{
    const ResourceTable table("kit-test", {
                                              {100, ResourceKind::Bitmap, "blue-square.png"},
                                              {101, ResourceKind::Bitmap, "no-such-file.png"},
                                              {102, ResourceKind::Bitmap, "png-named-bmp.bmp"},
                                              {200, ResourceKind::String, "오르반트레이더 종료"},
                                              {300, ResourceKind::Menu, "32772 오르반트레이더 종료\n-\n32773 열기"},
                                              {301, ResourceKind::Menu, "open without a number"},
                                          });
    std::vector<std::string> missing;
    ResourceTable::SetMissingHandler([&](const std::string& what) { missing.push_back(what); });

    // Other tests of this program may have loaded plugins already: only what this read loads counts.
    const std::set<std::string> pluginsBefore = ImageFormatPlugins();
    const QPixmap bmp = table.Bitmap(100);
    ASSERT_EQ(bmp.size(), QSize(16, 16));
    EXPECT_EQ(bmp.toImage().pixelColor(0, 0), QColor(40, 110, 220));
    EXPECT_EQ(bmp.toImage().pixelColor(8, 8), QColor(255, 255, 255));
    // Read by the reader its name gives: no image-format plugin was loaded to guess the format
    // (each costs the program's start its loading and its codec library).
    EXPECT_EQ(ImageFormatPlugins(), pluginsBefore);
    // Asked again (a button face made once per button), the same picture, as a pixmap of its own.
    QPixmap again = table.Bitmap(100);
    EXPECT_EQ(again.toImage(), bmp.toImage());
    again.fill(Qt::red);
    EXPECT_EQ(table.Bitmap(100).toImage().pixelColor(0, 0), QColor(40, 110, 220));
    // A file whose name does not say its format is still read, by the reader that guesses.
    EXPECT_EQ(table.Bitmap(102).toImage(), bmp.toImage());
    // Sized from its header first (a button is made before it draws its face), then drawn: the
    // same picture, decoded only when drawn.
    const ResourceTable sized(
        "kit-test", {{100, ResourceKind::Bitmap, "blue-square.png"}, {102, ResourceKind::Bitmap, "png-named-bmp.bmp"}});
    for (int id : {100, 102}) {
        EXPECT_EQ(sized.BitmapSize(id), QSize(16, 16)) << id;
        EXPECT_EQ(sized.BitmapSize(id), QSize(16, 16)) << id;
    }
    EXPECT_EQ(sized.DecodedBitmaps(), 0u);
    for (int id : {100, 102})
        EXPECT_EQ(sized.Bitmap(id).toImage(), bmp.toImage()) << id;
    EXPECT_EQ(sized.DecodedBitmaps(), 2u);
    EXPECT_EQ(sized.BitmapSize(100), QSize(16, 16));
    EXPECT_EQ(table.String(200), "오르반트레이더 종료");
    const auto menu = table.Menu(300);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].command, 32772);
    EXPECT_EQ(menu[0].text, "오르반트레이더 종료");
    EXPECT_EQ(menu[1].command, 0);
    EXPECT_EQ(menu[2].text, "열기");
    EXPECT_TRUE(missing.empty());

    struct Case {
        const char* name;
        std::function<bool()> emptyResult;
        const char* report;
    } cases[] = {
        {"bitmap id not in the table", [&] { return table.Bitmap(999).isNull(); },
         "kit-test: bitmap resource 999 is not in the table"},
        {"bitmap file unreadable", [&] { return table.Bitmap(101).isNull(); },
         "kit-test: bitmap resource 101 cannot be read"},
        {"string of a bitmap id", [&] { return table.String(100).empty(); },
         "kit-test: string resource 100 is not in the table"},
        {"menu line without a number", [&] { return table.Menu(301).empty(); },
         "kit-test: menu resource 301 has a line"},
    };
    for (const auto& c : cases) {
        missing.clear();
        EXPECT_TRUE(c.emptyResult()) << c.name;
        ASSERT_EQ(missing.size(), 1u) << c.name;
        EXPECT_EQ(missing[0].rfind(c.report, 0), 0u) << c.name << ": " << missing[0];
    }
    EXPECT_EQ(table.CheckAll().size(), 2u);  // 101 and 301
    ResourceTable::SetMissingHandler(nullptr);
}

}  // namespace
