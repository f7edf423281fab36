#pragma once
// The user's hands and eyes on a test's own display: xdotool for the mouse and the keyboard,
// the X server's own picture of the windows, and the points of OV2's main window.
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "tests/e2e/E2eSupport.h"
#include "tests/e2e/ScreenPicture.h"

namespace e2e {

class Desktop {
public:
    explicit Desktop(QString display) : display_(std::move(display)) {}

    std::optional<std::string> Xdo(const QStringList& args) const { return XdoOn(display_, args); }
    // The first visible window whose name is `name`; empty when none.
    QString WindowNamed(const QString& name) const
    {
        const auto ids = Xdo({"search", "--onlyvisible", "--name", "^" + name + "$"});
        if (!ids)
            return {};
        const auto list = QString::fromStdString(*ids).split('\n', Qt::SkipEmptyParts);
        return list.empty() ? QString() : list.front();
    }
    // The windows that show.
    QStringList VisibleWindowIds() const
    {
        const auto ids = Xdo({"search", "--onlyvisible", ".*"});
        return ids ? QString::fromStdString(*ids).split('\n', Qt::SkipEmptyParts) : QStringList();
    }
    bool Shows(const QString& id) const { return VisibleWindowIds().contains(id); }
    // A click at `at` of `w` and the popup menu it opened: its window, empty when none came within
    // 20 s. The menu is told as a popup menu that was not there before the click: any new window
    // would not do, since the book's distance tip follows the pointer that made the click and a
    // notification may rise meanwhile, and keys sent when one of them shows, before the menu does,
    // are lost.
    QString OpenMenu(const QString& w, const QStringList& at, const char* button = "1") const
    {
        const QStringList before = VisibleWindowIds();
        if (!Click(w, at, button))
            return {};
        QString menu;
        WaitUntil(
            [&] {
                for (const QString& id : VisibleWindowIds())
                    if (!before.contains(id) && IsMenu(id)) {
                        menu = id;
                        return true;
                    }
                return false;
            },
            20s);
        return menu;
    }
    QString MainWindow() const
    {
        return WindowNamed(QString::fromUtf8(ov::link::kUiMainTitle.data(), qsizetype(ov::link::kUiMainTitle.size())));
    }
    // A modal popup of OV2 (the pickers, the confirmations, the message box, the strategy popups).
    // The sliding notifications bear the same name and may stand meanwhile (a fill's): they are
    // told apart by their fixed width.
    QString Popup() const { return First(PopupsWhere(false)); }
    // Every modal popup that shows (a question over a popup among them), no notification.
    QStringList Popups() const { return PopupsWhere(false); }
    // A sliding notification (a fill's, a price alarm's) that shows.
    QString Notification() const { return First(PopupsWhere(true)); }

    // Points of the main window: the view stands in the frame's 4-pixel border; the book at (0, 62)
    // of the view, the order entry at (352, 62) with the buy panel below its 25-pixel tab strip.
    static QStringList View(int x, int y) { return {QString::number(4 + x), QString::number(4 + y)}; }
    static QStringList Panel(int x, int y) { return View(352 + x, 62 + 25 + y); }
    static QStringList Book(int x, int y) { return View(x, 62 + y); }

    // A second click at the same point within the double-click time is a double click, whose
    // second press the program's buttons take as no new press (a double click opens a popup
    // once): a click at the point of the one before waits that time out, as a user's would.
    bool Click(const QString& w, const QStringList& at, const char* button = "1") const
    {
        const auto now = std::chrono::steady_clock::now();
        if (w == lastClick_.window && at == lastClick_.at && now - lastClick_.when < kDoubleClickTime)
            std::this_thread::sleep_for(kDoubleClickTime - (now - lastClick_.when));
        const bool done = Xdo({"mousemove", "--window", w, at[0], at[1], "click", button}).has_value();
        lastClick_ = {w, at, std::chrono::steady_clock::now()};
        return done;
    }
    // Keys typed into a window that has the focus first.
    bool Keys(const QString& w, const QStringList& keys) const
    {
        return Xdo({"windowfocus", "--sync", w}) && Xdo(QStringList{"key"} + keys);
    }
    bool Type(const QString& w, const QString& text) const
    {
        return Xdo({"windowfocus", "--sync", w}) && Xdo({"type", text});
    }

    // A window's picture as the X server shows it (the part on the screen), saved as `file`; null
    // when it cannot be taken. Read without grabbing the server, as import would: a grab makes
    // every client of the display wait while it lasts, the program under test among them, and on a
    // busy machine import's grab lasted seconds, which the GUI probes counted as the program's.
    QImage Shot(const QString& w, const fs::path& file) const
    {
        QImage image = ScreenPicture(display_, w);
        if (!image.isNull() && !image.save(QString::fromStdString(file.string())))
            return {};
        return image;
    }
    // Text pixels of a picture in [from, to): dark in one colour at least, where the panes' light
    // backgrounds are light in every colour. -1 without a picture.
    static int Ink(const QImage& image, const QStringList& from, const QStringList& to)
    {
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

private:
    static QString First(const QStringList& ids) { return ids.empty() ? QString() : ids.front(); }
    // The popups that are (or are not) as wide as a notification.
    QStringList PopupsWhere(bool notification) const
    {
        constexpr int kNotificationWidth = 240;
        const auto ids = Xdo({"search", "--onlyvisible", "--name", "^OV-POPUP$"});
        QStringList out;
        if (!ids)
            return out;
        for (const QString& id : QString::fromStdString(*ids).split('\n', Qt::SkipEmptyParts)) {
            const auto geometry = Xdo({"getwindowgeometry", "--shell", id});
            if (geometry && (geometry->find("WIDTH=" + std::to_string(kNotificationWidth) + "\n") !=
                             std::string::npos) == notification)
                out << id;
        }
        return out;
    }
    // Qt's menus stand outside any window manager's care (override-redirect), as its tooltips do,
    // which it marks as such; OV2's popups and notifications are tool windows.
    bool IsMenu(const QString& id) const
    {
        const auto info = XToolOn(display_, "xwininfo", {"-id", id});
        if (!info || info->find("Override Redirect State: yes") == std::string::npos)
            return false;
        const auto type = XToolOn(display_, "xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"});
        return type && type->find("_NET_WM_WINDOW_TYPE_TOOLTIP") == std::string::npos;
    }

    QString display_;
    // Qt's double-click time on X (400 ms) and a margin.
    static constexpr std::chrono::milliseconds kDoubleClickTime{600};
    struct LastClick {
        QString window;
        QStringList at;
        std::chrono::steady_clock::time_point when;
    };
    mutable LastClick lastClick_;
};

}  // namespace e2e
