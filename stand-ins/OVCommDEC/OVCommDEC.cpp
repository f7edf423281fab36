// The decoder library's two entries. Each returns a NUL-terminated text that stays owned by the
// library: a buffer per calling thread, valid until that thread's next call of the same entry,
// so callers copy it at once (as the engine and the user interface do).
// GB_DEC_A: bytes in, bytes out (the engine's CP949 side). GB_DEC: UTF-16 in, UTF-16 out (the
// user interface's side); the encoded text is ASCII, and the decoded bytes are read as UTF-8.
// Text that does not decode gives the empty text; a null argument gives the empty text.
#include <string>

#include "stand-ins/OVCommDEC/DecCodec.h"

namespace {

std::u16string Utf8To16(const std::string& s)
{
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            len = 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            len = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size()) {
            cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            len = 4;
        }
        i += len;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp));
        }
    }
    return out;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* GB_DEC_A(const char* encoded)
{
    thread_local std::string result;
    result = encoded ? ovdec::Decode(encoded).value_or(std::string()) : std::string();
    return result.c_str();
}

extern "C" __attribute__((visibility("default"))) const char16_t* GB_DEC(const char16_t* encoded)
{
    thread_local std::u16string result;
    std::string ascii;
    bool clean = encoded != nullptr;
    for (const char16_t* p = encoded; p && *p; ++p) {
        if (*p > 0x7F) {
            clean = false;
            break;
        }
        ascii.push_back(static_cast<char>(*p));
    }
    result = clean ? Utf8To16(ovdec::Decode(ascii).value_or(std::string())) : std::u16string();
    return result.c_str();
}
