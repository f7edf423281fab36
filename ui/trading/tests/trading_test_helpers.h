#pragma once
// What the trading windows' tests share: saving a grab where OV_SCREENSHOT_DIR names, and Qt text
// as the packets' UTF-16.
#include <QImage>
#include <QString>

#include <cstdlib>
#include <string>

namespace ovui::trading_test {

inline void SaveShot(const QImage& img, const char* name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        img.save(QString::fromUtf8(dir) + "/" + name);
}

inline std::u16string U(const QString& s)
{
    return s.toStdU16String();
}

}  // namespace ovui::trading_test
