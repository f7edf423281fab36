#pragma once
// What the fuzz targets of the readers share: the fuzzer's bytes as the UTF-16 text a page or a
// reply decodes to, and the check that stops the run when a read record is not sane.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <QString>

namespace ov::fuzz {

// The bytes as UTF-8 text; none for inputs over 64 KiB (a day's page is read whole, so longer
// inputs only slow the run).
inline std::optional<std::u16string> TextInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).toStdU16String();
}

// A finding: the run stops here, with the input kept.
inline void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

}  // namespace ov::fuzz
