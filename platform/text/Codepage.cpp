#include "platform/text/Codepage.h"

#include <cerrno>
#include <iconv.h>

namespace ovp {
namespace {

// CP949 (Unified Hangul Code) and not EUC-KR: the broker's texts use the extended area
// (똠 is 8C 63, 뷁 is 94 EE), which EUC-KR does not have.
constexpr const char* kCp949 = "CP949";
constexpr char32_t kReplacement = 0xFFFD;

void MarkBad(ConvertResult* result, std::size_t at)
{
    if (result && result->ok) {
        result->ok = false;
        result->badAt = at;
    }
}

void Reset(ConvertResult* result)
{
    if (result)
        *result = ConvertResult{};
}

// One iconv descriptor per direction and thread: iconv_open is far from free and a descriptor
// must not be shared between threads.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `in` whole. Input iconv refuses is passed to `onBad(offset)`, which returns the
    // number of input bytes to skip and appends its own replacement to `out`.
    template <typename OnBad>
    void Run(std::string_view in, std::string& out, OnBad onBad)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[4096];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            int err = errno;
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (rc != static_cast<std::size_t>(-1))
                break;
            if (err == E2BIG)
                continue;
            // EILSEQ (invalid) or EINVAL (truncated at the end): both are bad input.
            std::size_t offset = static_cast<std::size_t>(src - in.data());
            std::size_t skip = onBad(offset);
            if (skip > srcLeft)
                skip = srcLeft;
            src += skip;
            srcLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
    }

private:
    iconv_t cd_;
};

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Decodes one scalar value at `i` (strict: no overlong forms, no surrogates, nothing past
// U+10FFFF). Returns false and advances by one byte on bad input.
bool NextUtf8(std::string_view s, std::size_t& i, char32_t& c)
{
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        c = b0;
        ++i;
        return true;
    }
    std::size_t len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, min = 0x80, c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, min = 0x800, c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, min = 0x10000, c = b0 & 0x07;
    } else {
        ++i;
        return false;
    }
    if (i + len > s.size()) {
        ++i;
        return false;
    }
    for (std::size_t k = 1; k < len; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += len;
    return true;
}

bool NextUtf16(std::u16string_view s, std::size_t& i, char32_t& c)
{
    char16_t u = s[i];
    if (u < 0xD800 || u > 0xDFFF) {
        c = u;
        ++i;
        return true;
    }
    if (u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        i += 2;
        return true;
    }
    ++i;
    return false;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8, ConvertResult* result)
{
    Reset(result);
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t at = i;
        char32_t c;
        if (!NextUtf8(utf8, i, c)) {
            MarkBad(result, at);
            c = kReplacement;
        }
        AppendUtf16(out, c);
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16, ConvertResult* result)
{
    Reset(result);
    std::string out;
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size();) {
        std::size_t at = i;
        char32_t c;
        if (!NextUtf16(utf16, i, c)) {
            MarkBad(result, at);
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string Cp949ToUtf8(std::string_view cp949, ConvertResult* result)
{
    Reset(result);
    thread_local Iconv cd("UTF-8", kCp949);
    std::string out;
    out.reserve(cp949.size() * 3 / 2);
    if (!cd.valid()) {
        MarkBad(result, 0);
        return out;
    }
    cd.Run(cp949, out, [&](std::size_t at) {
        MarkBad(result, at);
        AppendUtf8(out, kReplacement);
        return std::size_t{1};
    });
    return out;
}

std::string Utf8ToCp949(std::string_view utf8, ConvertResult* result)
{
    Reset(result);
    thread_local Iconv cd(kCp949, "UTF-8");
    std::string out;
    out.reserve(utf8.size());
    if (!cd.valid()) {
        MarkBad(result, 0);
        return out;
    }
    cd.Run(utf8, out, [&](std::size_t at) {
        MarkBad(result, at);
        out += '?';
        // Skip the whole character when it is well formed but has no CP949 form, else one byte.
        std::size_t i = at;
        char32_t c;
        NextUtf8(utf8, i, c);
        return i - at;
    });
    return out;
}

std::u16string Cp949ToUtf16(std::string_view cp949, ConvertResult* result)
{
    ConvertResult first;
    std::string utf8 = Cp949ToUtf8(cp949, &first);
    std::u16string out = Utf8ToUtf16(utf8);
    if (result)
        *result = first;
    return out;
}

std::string Utf16ToCp949(std::u16string_view utf16, ConvertResult* result)
{
    Reset(result);
    ConvertResult toUtf8, toCp949;
    std::string fast = Utf8ToCp949(Utf16ToUtf8(utf16, &toUtf8), &toCp949);
    if (toUtf8.ok && toCp949.ok)
        return fast;
    // Something was bad: convert again one character at a time, to report it at its UTF-16 offset.
    std::string out;
    out.reserve(utf16.size() * 2);
    std::string utf8;
    for (std::size_t i = 0; i < utf16.size();) {
        std::size_t at = i;
        char32_t c;
        if (!NextUtf16(utf16, i, c)) {
            MarkBad(result, at);
            c = '?';
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        utf8.clear();
        AppendUtf8(utf8, c);
        ConvertResult one;
        out += Utf8ToCp949(utf8, &one);
        if (!one.ok)
            MarkBad(result, at);
    }
    return out;
}

}  // namespace ovp
