#pragma once
// A push button drawn as a zone: a press and a release over it post UM_ZONE_BUTTON (wParam its
// id) to the parent window. A disabled button draws greyed and posts nothing.
#include <QColor>
#include <QString>

#include "stand-ins/OVZone/CZoneObj.h"

namespace ovzone {

class CButtonObj : public CZoneObj {
public:
    // Keeps the rectangle, the parent (which receives the clicks), the id and the caption.
    virtual int Create(const QRect& rect, CBaseWnd* parent, int id, const QString& caption);
    using CZoneObj::Create;

    void SetText(const QString& text);
    const QString& Text() const { return text_; }
    int Id() const { return id_; }
    bool Pressed() const { return pressed_; }

    void Draw(QPainter& dc) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Face, text and frame.
    QColor colors[3] = {QColor(229, 229, 229), QColor(0, 0, 0), QColor(152, 152, 152)};
    bool enabled = true;

private:
    int id_ = 0;
    QString text_;
    bool pressed_ = false;
};

}  // namespace ovzone
