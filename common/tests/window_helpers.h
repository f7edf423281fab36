#pragma once
// What the common library's window tests share: saving a grab where OV_SCREENSHOT_DIR says (and
// nowhere when it is unset), and a mouse click sent straight to a widget.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

namespace windowtest {

inline void SaveGrab(const QImage& shot, const char* name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        shot.save(QString::fromStdString((std::filesystem::path(dir) / name).string()));
}

inline void Click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

}  // namespace windowtest
