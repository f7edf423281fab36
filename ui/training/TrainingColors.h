#pragma once
// Colours the training window's zones share; the market's rise, fall and even are
// common/ui/MarketColors.h.
#include <QColor>

#include "common/ui/MarketColors.h"

namespace ovui::training::colors {

inline const QColor kLabelBack{232, 232, 232};
inline const QColor kFrame{160, 160, 160};

}  // namespace ovui::training::colors
