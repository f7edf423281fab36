#pragma once
// A whole number with thousands commas as the windows draw it: the common number text
// (common/numbers/NumberText.h) made a QString without a round trip through std::u16string.
// `noSign` leaves out the minus sign.
#include <QString>
#include <cstdint>

#include "common/numbers/NumberText.h"

namespace ov {

inline QString Commas(std::int64_t value, bool noSign = false)
{
    char16_t text[kNumberWithCommasMax];
    return QString(reinterpret_cast<const QChar*>(text), qsizetype(WriteNumberWithCommas(text, value, noSign)));
}

}  // namespace ov
