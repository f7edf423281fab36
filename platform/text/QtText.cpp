/*
 * Each conversion returns a string of its own; CP949 goes through UTF-8 in both directions. Sizes
 * are passed to Qt, so a view needs no terminating NUL.
 */
#include "platform/text/QtText.h"

#include "platform/text/Codepage.h"

namespace ovp {

QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

std::u16string FromQString(const QString& text)
{
    return text.toStdU16String();
}

QString Cp949ToQString(std::string_view cp949)
{
    const std::string utf8 = Cp949ToUtf8(cp949);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string QStringToCp949(const QString& text)
{
    return Utf8ToCp949(text.toStdString());
}

}  // namespace ovp
