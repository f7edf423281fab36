#pragma once
// A stock code carried by value in a window message's LPARAM, so that a notice about one stock
// names it without a pointer into another thread's records: up to eight ASCII characters, one
// byte each, the first in the lowest byte. 0 names no stock; a code that does not fit (empty,
// longer than eight characters, not ASCII) packs to 0 as well.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window/Hwnd.h"

namespace ov::link {

inline ovp::LPARAM PackStockCode(std::u16string_view code)
{
    if (code.empty() || code.size() > sizeof(ovp::LPARAM))
        return 0;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] == 0 || code[i] > 0x7F)
            return 0;
        v |= std::uint64_t(code[i]) << (8 * i);
    }
    return static_cast<ovp::LPARAM>(v);
}

inline std::u16string UnpackStockCode(ovp::LPARAM value)
{
    std::u16string code;
    for (auto v = static_cast<std::uint64_t>(value); v != 0; v >>= 8)
        code.push_back(static_cast<char16_t>(v & 0xFF));
    return code;
}

}  // namespace ov::link
