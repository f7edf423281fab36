#pragma once
// Conversions between the system's three text forms: CP949 bytes (the engine and the broker
// library), UTF-16 (the user-interface program) and UTF-8 (relay sockets, HTTP, files on Linux).
// Bad input never throws: invalid sequences become U+FFFD (or '?' in CP949) and `ok` reports it.
#include <string>
#include <string_view>

namespace ovp {

struct ConvertResult {
    bool ok = true;         // false when some input could not be converted
    std::size_t badAt = 0;  // byte or unit offset of the first bad input when !ok
};

std::string Cp949ToUtf8(std::string_view cp949, ConvertResult* result = nullptr);
std::string Utf8ToCp949(std::string_view utf8, ConvertResult* result = nullptr);
std::u16string Cp949ToUtf16(std::string_view cp949, ConvertResult* result = nullptr);
std::string Utf16ToCp949(std::u16string_view utf16, ConvertResult* result = nullptr);
std::u16string Utf8ToUtf16(std::string_view utf8, ConvertResult* result = nullptr);
std::string Utf16ToUtf8(std::u16string_view utf16, ConvertResult* result = nullptr);

}  // namespace ovp
