#pragma once
// What the trading windows' tests share: saving a grab where OV_SCREENSHOT_DIR names, Qt text as
// the packets' UTF-16, and a program double's send that keeps the packet and reports it sent.
#include <QImage>
#include <QString>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/packet/Packet.h"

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

inline int Keep(std::vector<ov::Packet>& sent, const ov::Packet& p)
{
    sent.push_back(p);
    return 1;
}

}  // namespace ovui::trading_test
