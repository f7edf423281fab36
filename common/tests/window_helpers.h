#pragma once
// What the common library's window tests share: saving a grab where OV_SCREENSHOT_DIR says (and
// nowhere when it is unset), a mouse click or double click and typed keys sent straight to a widget.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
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

// A left double click as Qt delivers it: press, release, double-click press, release.
inline void DoubleClick(QWidget* w, QPoint at)
{
    const QPointF p(at);
    const QPointF g = w->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release2(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    for (QMouseEvent* e : {&press, &release, &dbl, &release2})
        QApplication::sendEvent(w, e);
}

// Each character typed as a key press and its release (Latin letters and digits: the key is the character).
inline void TypeKeys(QWidget* w, const QString& keys)
{
    for (const QChar c : keys) {
        QKeyEvent press(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, c.unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

}  // namespace windowtest
