#pragma once
// What a window shows on a test's display, read from the X server without grabbing it.
#include <QImage>
#include <QString>

namespace e2e {

// The part of `window` (its id, or "root" for the whole screen) that lies on the screen, as the
// screen shows it (windows above it included); null when the window is gone, not shown or off the
// screen. Errors of the X server are told by the calls' results: the library's default handler
// would end the test program.
QImage ScreenPicture(const QString& display, const QString& window);

}  // namespace e2e
