// Built apart from the unity sources: Xlib's macros (None, Bool, Status...) would clash with
// the names of the headers that follow it there.
#include "tests/e2e/ScreenPicture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace e2e {

// Each call opens its own connection to the X server, clips the window's rectangle to the screen,
// copies that part out of the root window and closes the connection. Failures after the connection
// opens fall through to the same close and leave the image null.
QImage ScreenPicture(const QString& display, const QString& window)
{
    // The handler is process-wide, so the static installs it once, on the first call, and it stays
    // for other Xlib connections.
    static const bool handled = [] {
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        return true;
    }();
    (void)handled;
    Display* x = XOpenDisplay(display.toLocal8Bit().constData());
    if (!x)
        return {};
    QImage image;
    const Window root = DefaultRootWindow(x);
    // Base 0 reads both decimal and 0x-prefixed ids; other text gives 0.
    const Window w = window == QStringLiteral("root") ? root : window.toULong(nullptr, 0);
    XWindowAttributes a{};
    Window child = 0;
    int atX = 0, atY = 0;
    if (XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable &&
        XTranslateCoordinates(x, w, root, 0, 0, &atX, &atY, &child)) {
        // XGetImage fails on a rectangle reaching outside the root: a 600-wide window at x -50
        // gives left 0, right 550.
        const int left = std::max(atX, 0);
        const int top = std::max(atY, 0);
        const int right = std::min(atX + a.width, DisplayWidth(x, DefaultScreen(x)));
        const int bottom = std::min(atY + a.height, DisplayHeight(x, DefaultScreen(x)));
        XImage* shot = right > left && bottom > top ? XGetImage(x, root, left, top, unsigned(right - left),
                                                                unsigned(bottom - top), AllPlanes, ZPixmap)
                                                    : nullptr;
        if (shot) {
            // The 24-bit screens the tests start: four bytes a pixel, blue first.
            if (shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst && shot->red_mask == 0xff0000 &&
                shot->green_mask == 0xff00 && shot->blue_mask == 0xff) {
                image = QImage(right - left, bottom - top, QImage::Format_RGB32);
                // Copied row by row, as each image has its own stride.
                for (int y = 0; y < image.height(); ++y)
                    std::memcpy(image.scanLine(y), shot->data + std::ptrdiff_t(y) * shot->bytes_per_line,
                                std::size_t(image.width()) * 4);
            }
            // This frees the pixels too.
            XDestroyImage(shot);
        }
    }
    XCloseDisplay(x);
    return image;
}

}  // namespace e2e
