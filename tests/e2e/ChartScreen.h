#pragma once
// OV2's chart windows found on a picture of the screen: the chart button by its bitmap, a pop-out
// O chart by its title strip.
#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdlib>

namespace e2e {

// Where `face` (a bitmap the program draws 1:1) lies on the screen; the centre, none when absent.
inline QPoint FindFace(const QImage& screen, const QImage& face)
{
    const auto same = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
               std::abs(qBlue(a) - qBlue(b)) <= 2;
    };
    const QRgb first = face.pixel(0, 0);
    for (int y = 0; y + face.height() <= screen.height(); ++y)
        for (int x = 0; x + face.width() <= screen.width(); ++x) {
            if (!same(screen.pixel(x, y), first))
                continue;
            bool all = true;
            for (int fy = 0; fy < face.height() && all; ++fy)
                for (int fx = 0; fx < face.width() && all; ++fx)
                    all = same(screen.pixel(x + fx, y + fy), face.pixel(fx, fy));
            if (all)
                return QPoint(x + face.width() / 2, y + face.height() / 2);
        }
    return {};
}

// The pop-out O chart's client on the screen: its title strip, a run of RGB(64,64,64) 900 to
// 1,100 px long (the main window's is wider) that takes in the dark frame's 3 visible pixels on
// each side, 25 px high; the client's rectangle below it down to `height`.
inline QRect FindPopout(const QImage& screen, int height = 720)
{
    constexpr int kFrame = 3;
    const QColor title(64, 64, 64);
    for (int y = 0; y + 25 < screen.height(); ++y)
        for (int x = 0, run = 0; x < screen.width(); ++x) {
            run = screen.pixelColor(x, y) == title ? run + 1 : 0;
            if (run >= 900 && run <= 1100 && (x + 1 == screen.width() || screen.pixelColor(x + 1, y) != title) &&
                screen.pixelColor(x - kFrame, y + 24) == title && screen.pixelColor(x - kFrame, y + 25) != title)
                return QRect(x + 1 - run + kFrame, y, run - 2 * kFrame, height);
        }
    return {};
}

}  // namespace e2e
