#pragma once
// Lets GoogleTest print QString values as text in failure messages instead of as raw UTF-16 units.
#include <ostream>

#include <QString>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
