#pragma once
// The logged-in chain under Xvfb, driven as a user drives it (xdotool): the main window and OV2's
// modal popups found by their names, clicks at points of the view, pictures of a window as the X
// server shows it, and what reached ovsim's broker.
#include <QImage>

#include <functional>
#include <optional>

#include "tests/e2e/Desktop.h"
#include "tests/e2e/LoggedInChain.h"

namespace e2e {

class DesktopChain : public LoggedInChain {
protected:
    // The hands and eyes on the chain's display (tests/e2e/Desktop.h): one pair for the display,
    // since they remember the last click (a second one at its point waits out the double-click time).
    Desktop& Hands()
    {
        if (!hands_ || handsDisplay_ != display) {
            hands_.emplace(display);
            handsDisplay_ = display;
        }
        return *hands_;
    }
    std::optional<std::string> Xdo(const QStringList& args) { return Hands().Xdo(args); }
    QString WindowNamed(const QString& name) { return Hands().WindowNamed(name); }
    QString MainWindow() { return Hands().MainWindow(); }
    QString Popup() { return Hands().Popup(); }
    static QStringList View(int x, int y) { return Desktop::View(x, y); }
    static QStringList Panel(int x, int y) { return Desktop::Panel(x, y); }
    static QStringList Book(int x, int y) { return Desktop::Book(x, y); }
    bool Click(const QString& w, const QStringList& at) { return Hands().Click(w, at); }
    // A window's picture as the X server shows it, kept as `name`; a null image when it cannot be taken.
    QImage Shot(const QString& w, const std::string& name) { return Hands().Shot(w, ScreenshotFile(name)); }
    // Text pixels of the main window in [from, to), its picture saved as `name`; -1 when no picture.
    int Ink(const QStringList& from, const QStringList& to, const std::string& name)
    {
        return Desktop::Ink(Shot(window, name), from, to);
    }

    // Requests of TR `tr` that reached ovsim's broker.
    int Sent(const char* tr) const
    {
        int n = 0;
        for (const auto& m : broker->Messages())
            n += m.channel == 0 && m.type == 'E' && SimTrRequest::Parse(m.payload).code == tr;
        return n;
    }
    // The input block of the last request of TR `tr` that reached the broker; empty when none.
    std::string LastRequest(const char* tr) const
    {
        std::string body;
        for (const auto& m : broker->Messages())
            if (const SimTrRequest r = SimTrRequest::Parse(m.payload); m.channel == 0 && m.type == 'E' && r.code == tr)
                body = r.body;
        return body;
    }
    // The price the book's click gave the order entry, from OV2's trace; 0 when none.
    static int ClickedPrice(const std::string& log)
    {
        const std::string key = "order book price ";
        const auto at = log.rfind(key);
        return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + key.size());
    }
    // "72,500" for 72500.
    static std::string Commas(int n)
    {
        std::string digits = std::to_string(n), commas;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0)
                commas += ',';
            commas += digits[i];
        }
        return commas;
    }

    // Confirms the shown confirmation with Enter (its default button), its picture saved as
    // `name` (`onShown` run first); then an Enter on the main window presses nothing behind it.
    void ConfirmWithEnter(Ov2& ov2, const std::string& name, const std::function<void()>& onShown = {})
    {
        QString confirmation;
        EXPECT_TRUE(WaitUntil([&] { return !(confirmation = Popup()).isEmpty(); }, 20s)) << "no confirmation\n"
                                                                                         << ov2.Log();
        if (onShown)
            onShown();
        Shot(confirmation, name);
        EXPECT_TRUE(Xdo({"windowfocus", "--sync", confirmation}));
        EXPECT_TRUE(Xdo({"key", "Return"}));
        EXPECT_TRUE(WaitUntil([&] { return Popup() != confirmation; }, 10s)) << "the confirmation stays";
        EXPECT_TRUE(Xdo({"windowfocus", "--sync", window}));
        EXPECT_TRUE(Xdo({"key", "Return"}));
    }

    // The book's best ask (row 19 of 40, 20 pixels each) and its text pixels (price column from
    // 142 to 204), the main window's picture saved as `name`.
    static constexpr int kBestAskY = 19 * 20 + 10;
    int BestAskInk(const std::string& name) { return Ink(Book(142, kBestAskY - 9), Book(204, kBestAskY + 9), name); }
    // The best ask clicked into the order entry, "매수" pressed and confirmed with Enter (the
    // quantity the panel holds), the confirmation's picture saved as `name`; `onShown` runs once
    // the confirmation shows, before it is confirmed.
    void BuyAtBestAsk(Ov2& ov2, const std::string& name, const std::function<void()>& onShown = {})
    {
        EXPECT_TRUE(Click(window, Book(173, kBestAskY)));
        EXPECT_TRUE(ov2.WaitSaid("order book price ", 10s)) << ov2.Log();
        EXPECT_TRUE(Click(window, Panel(247, 207)));
        ConfirmWithEnter(ov2, name, onShown);
    }

    // OV2 on a display of its own, the market standing still (the book's prices are known).
    std::unique_ptr<Ov2> StartOnDisplay()
    {
        xvfb = std::make_unique<Xvfb>();
        EXPECT_TRUE(xvfb->Ready()) << "Xvfb did not start";
        display = xvfb->Display();
        feed->Stop();
        return StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display}});
    }
    // How the relay's notice box runs: answered by the program's answer list at once, or shown
    // for the user to close (the program started without OV2_TEST_ANSWERS).
    enum class Notice { Answered, Shown };
    // Logged in, the main window found, the notice closed.
    void WaitStarted(Ov2& ov2, Notice notice = Notice::Answered)
    {
        EXPECT_TRUE(ov2.WaitSaid("log 2 오르반트레이더를 시작합니다.", 90s)) << ov2.Log();
        EXPECT_TRUE(WaitUntil([&] { return !(window = MainWindow()).isEmpty(); }, 30s));
        // The relay's notice comes a few seconds after the login in a modal box, which would take
        // the clicks meant for the main window: closed with Escape, as a user closes it.
        EXPECT_TRUE(ov2.WaitSaid("notice shown: ", 60s)) << ov2.Log();
        if (notice == Notice::Answered) {
            Xdo({"key", "Escape"});
            return;
        }
        // The program says so before its box is up: an Escape sent then would reach the main window
        // and leave the box standing over it. It goes to the box once the box shows.
        QString box;
        EXPECT_TRUE(WaitUntil([&] { return !(box = WindowNamed(QStringLiteral("공지사항"))).isEmpty(); }, 30s))
            << "no notice box\n"
            << ov2.Log();
        EXPECT_TRUE(Hands().Keys(box, {"Escape"}));
        EXPECT_TRUE(WaitUntil([&] { return !Hands().Shows(box); }, 20s)) << "the notice stays";
    }

    std::unique_ptr<Xvfb> xvfb;
    QString display, window;

private:
    std::optional<Desktop> hands_;
    QString handsDisplay_;
};

}  // namespace e2e
