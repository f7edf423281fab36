#include "engine/PriceHelpers.h"

#include "common/numbers/NumberText.h"
#include "platform/text/Codepage.h"

namespace ove {
namespace {

// The common texts are digits, ',', '.', '-' and letters of "inf"/"nan": ASCII, one byte each.
std::string Narrow(const std::u16string& ascii)
{
    std::string out;
    out.reserve(ascii.size());
    for (char16_t c : ascii)
        out.push_back(static_cast<char>(c));
    return out;
}

}  // namespace

std::string FormatNumberWithCommas(std::int64_t value)
{
    return Narrow(ov::FormatNumberWithCommas(value, /*noSign=*/true));
}

std::string FormatRateText(bool absolute, double value)
{
    return Narrow(ov::FormatFixed2(value, absolute));
}

void Utf8ToAnsi(std::string_view utf8, std::string& out)
{
    // The relay sends NUL-terminated text: only what stands before the first NUL counts.
    const auto nul = utf8.find('\0');
    if (nul != std::string_view::npos)
        utf8 = utf8.substr(0, nul);
    out = ovp::Utf8ToCp949(utf8);
}

std::string AnsiText(std::string_view utf8)
{
    return ovp::Utf8ToCp949(utf8);
}

}  // namespace ove
