#pragma once
// The logged-in chain under Xvfb, driven as a user drives it (xdotool): the main window and OV2's
// modal popups found by their names, clicks at points of the view, pictures of a window as the X
// server shows it, and what reached ovsim's broker.
#include <QImage>

#include <optional>

#include "tests/e2e/LoggedInChain.h"

namespace e2e {

class DesktopChain : public LoggedInChain {
protected:
    std::optional<std::string> Xdo(const QStringList& args) { return XdoOn(display, args); }
    // The first visible window whose name is `name`; empty when none.
    QString WindowNamed(const QString& name)
    {
        const auto ids = Xdo({"search", "--onlyvisible", "--name", "^" + name + "$"});
        if (!ids)
            return {};
        const auto list = QString::fromStdString(*ids).split('\n', Qt::SkipEmptyParts);
        return list.empty() ? QString() : list.front();
    }
    QString MainWindow()
    {
        return WindowNamed(QString::fromUtf8(ov::link::kUiMainTitle.data(), qsizetype(ov::link::kUiMainTitle.size())));
    }
    // A modal popup of OV2 (the pickers, the confirmations, the message box).
    QString Popup() { return WindowNamed("OV-POPUP"); }

    // Points of the main window: the view stands in the frame's 4-pixel border; the book at (0, 62)
    // of the view, the order entry at (352, 62) with its panels below its 25-pixel tab strip.
    static QStringList View(int x, int y) { return {QString::number(4 + x), QString::number(4 + y)}; }
    static QStringList Panel(int x, int y) { return View(352 + x, 62 + 25 + y); }
    static QStringList Book(int x, int y) { return View(x, 62 + y); }
    bool Click(const QString& w, const QStringList& at)
    {
        return Xdo({"mousemove", "--window", w, at[0], at[1], "click", "1"}).has_value();
    }

    // A window's picture as the X server shows it; a null image when it cannot be taken.
    QImage Shot(const QString& w, const std::string& name)
    {
        const fs::path shot = ScreenshotFile(name);
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", display);
        p.setProcessEnvironment(e);
        p.start("import", {"-window", w, QString::fromStdString(shot.string())});
        if (!p.waitForFinished(30000))
            return {};
        return QImage(QString::fromStdString(shot.string()));
    }
    // Text pixels of the main window in [from, to), its picture saved as `name`: dark in one
    // colour at least (black, the asks' blue), where the panes' light backgrounds are light in
    // every colour; -1 when no picture.
    int Ink(const QStringList& from, const QStringList& to, const std::string& name)
    {
        const QImage image = Shot(window, name);
        if (image.isNull())
            return -1;
        int ink = 0;
        for (int y = from[1].toInt(); y < to[1].toInt(); ++y)
            for (int x = from[0].toInt(); x < to[0].toInt(); ++x) {
                const QColor c = image.pixelColor(x, y);
                ink += std::min({c.red(), c.green(), c.blue()}) < 110;
            }
        return ink;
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
    // `name`; then an Enter on the main window presses nothing behind it.
    void ConfirmWithEnter(Ov2& ov2, const std::string& name)
    {
        QString confirmation;
        EXPECT_TRUE(WaitUntil([&] { return !(confirmation = Popup()).isEmpty(); }, 20s)) << "no confirmation\n"
                                                                                         << ov2.Log();
        Shot(confirmation, name);
        EXPECT_TRUE(Xdo({"windowfocus", "--sync", confirmation}));
        EXPECT_TRUE(Xdo({"key", "Return"}));
        EXPECT_TRUE(WaitUntil([&] { return Popup() != confirmation; }, 10s)) << "the confirmation stays";
        EXPECT_TRUE(Xdo({"windowfocus", "--sync", window}));
        EXPECT_TRUE(Xdo({"key", "Return"}));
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
    // Logged in, the main window found.
    void WaitStarted(Ov2& ov2)
    {
        EXPECT_TRUE(ov2.WaitSaid("log 2 오르반트레이더를 시작합니다.", 90s)) << ov2.Log();
        EXPECT_TRUE(WaitUntil([&] { return !(window = MainWindow()).isEmpty(); }, 30s));
    }

    std::unique_ptr<Xvfb> xvfb;
    QString display, window;
};

}  // namespace e2e
