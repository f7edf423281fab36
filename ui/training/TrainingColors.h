#pragma once
// Colours the training window's zones share.
#include <QColor>

namespace ovui::training::colors {

inline const QColor kRed{207, 0, 0};
inline const QColor kBlue{0, 0, 184};
inline const QColor kText{50, 50, 50};
inline const QColor kLabelBack{232, 232, 232};
inline const QColor kFrame{160, 160, 160};

// Red above zero, blue below, the plain text colour at zero.
inline QColor Signed(double value)
{
    return value > 0 ? kRed : value < 0 ? kBlue : kText;
}

}  // namespace ovui::training::colors
