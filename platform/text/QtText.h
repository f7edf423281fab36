#pragma once
// Text between the program's own forms and Qt's: UTF-16 as the user-interface program holds it,
// and CP949 as the engine and the broker library hold it. Pure; any thread.
#include <QString>
#include <string>
#include <string_view>

namespace ovp {

QString ToQString(std::u16string_view text);
std::u16string FromQString(const QString& text);
// Bad CP949 sequences read as U+FFFD; characters CP949 lacks are written as '?'.
QString Cp949ToQString(std::string_view cp949);
std::string QStringToCp949(const QString& text);

}  // namespace ovp
