/*
 * Turns a separated list of fields into the typed members of a quote. The packet overloads of
 * Parse take the list from DATA and the two totals from their own tags; ParseFields takes a bare
 * list. Both character widths end in the one ParseList template, which first cuts the list into
 * views and then converts them by position. A parse replaces all list members, so nothing of the
 * previous quote survives in them, while stkcd is left to the constructors and the callers.
 */
#include "common/records/CPKT.h"

#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketTags.h"
#include "platform/text/Codepage.h"

namespace ov {
namespace {

// Must match the positions read in ParseList, 0 to 25.
constexpr int kFieldCount = 26;

// Text members keep ASCII; a UTF-16 field is stored as UTF-8 so that nothing is lost.
std::string ToText(std::u16string_view field)
{
    // The two overloads let ParseList call ToText for either character width.
    return ovp::Utf16ToUtf8(field);
}
std::string ToText(std::string_view field)
{
    return std::string(field);
}

// Characters of a field as the list carried them, not bytes of the stored text: a Hangul
// syllable is one character whether it came as one UTF-16 unit, a surrogate pair or two CP949
// bytes.
std::size_t CharacterCount(std::u16string_view field)
{
    std::size_t count = 0;
    for (char16_t c : field) {
        if (c < 0xDC00 || c > 0xDFFF)  // a low surrogate completes the character before it
            ++count;
    }
    return count;
}

std::size_t CharacterCount(std::string_view field)
{
    std::size_t count = 0;
    // A lead byte at the very end has no partner and counts as one character. The bytes B0 A1 41
    // count as two.
    for (std::size_t i = 0; i < field.size(); ++i, ++count) {
        // A lead byte from 0x81 starts a two-byte character.
        if (static_cast<unsigned char>(field[i]) >= 0x81 && i + 1 < field.size())
            ++i;
    }
    return count;
}

}  // namespace

CPKT::CPKT()
{
    // The lone separator is skipped as the leading one, which leaves 26 empty fields and so zeros
    // and empty texts.
    ParseFields(std::string_view("|"), '|');
    stkcd.clear();
    hasCode = 0;
    btot = 0;
    stot = 0;
}

CPKT::CPKT(const Packet* packet)
{
    // With a null packet the members keep their defaults from the class definition.
    if (packet) {
        stkcd = ToText(packet->GetTag(ov::tag::STKCD));
        // In a constructor this virtual call runs CPKT's own Parse, not an override of a derived
        // class.
        Parse(packet);
    }
}

CPKT::CPKT(const EnginePacket* packet)
{
    if (packet) {
        stkcd = packet->GetTag(ov::tag::STKCD);
        Parse(packet);
    }
}

void CPKT::Parse(const Packet* packet)
{
    if (!packet)
        return;
    // The view is needed only during this call: ParseList copies text fields into strings and
    // keeps no view.
    ParseFields(std::u16string_view(packet->GetTag(ov::tag::DATA)), u'|');
    btot = packet->GetTagInt64(ov::tag::BTOT, 0);
    stot = packet->GetTagInt64(ov::tag::STOT, 0);
}

void CPKT::Parse(const EnginePacket* packet)
{
    if (!packet)
        return;
    ParseFields(std::string_view(packet->GetTag(ov::tag::DATA)), '|');
    btot = packet->GetTagInt64(ov::tag::BTOT, 0);
    stot = packet->GetTagInt64(ov::tag::STOT, 0);
}

void CPKT::ParseFields(std::u16string_view list, char16_t separator)
{
    ParseList(list, separator);
}
void CPKT::ParseFields(std::string_view list, char separator)
{
    ParseList(list, separator);
}

template <class Ch>
void CPKT::ParseList(std::basic_string_view<Ch> list, Ch separator)
{
    hasCode = 0;
    // Without this every field of "|93000|2|50" would move up one place; with it time is 93000,
    // sign 2 and change 50. In "||2" the second separator still counts, so time is 0 and sign 2.
    if (!list.empty() && list.front() == separator)
        list.remove_prefix(1);

    std::basic_string_view<Ch> fields[kFieldCount];
    for (int i = 0; i < kFieldCount; ++i) {
        const std::size_t at = list.find(separator);
        // The last piece has no separator after it. For "93000|2" this happens at i = 1, and
        // fields 2 to 25 become empty.
        if (at == list.npos) {
            fields[i] = list;
            list = {};
            for (int j = i + 1; j < kFieldCount; ++j)
                fields[j] = {};
            break;
        }
        fields[i] = list.substr(0, at);
        list.remove_prefix(at + 1);
    }

    // The index passed to these helpers is the position noted beside each member in the class.
    auto i32 = [&](int i) { return ParseDecimalInt32(fields[i]); };
    auto i64 = [&](int i) { return ParseDecimalInt64(fields[i]); };
    auto real = [&](int i) { return ParseDecimalDouble(fields[i]); };
    time = i32(0);
    sign = i32(1);
    change = i32(2);
    changeRate = real(3);
    price = i32(4);
    openTime = ToText(fields[5]);
    open = i32(6);
    highTime = ToText(fields[7]);
    high = i32(8);
    lowTime = ToText(fields[9]);
    low = i32(10);
    tradeSide = ToText(fields[11]);
    tradeVolume = i32(12);
    volume = i64(13);
    tradeValue = i64(14);
    sellVolume = i64(15);
    sellCount = i32(16);
    buyVolume = i64(17);
    buyCount = i32(18);
    strength = real(19);
    avgPrice = i32(20);
    askPrice = i32(21);
    bidPrice = i32(22);
    status = ToText(fields[23]);
    prevVolume = i64(24);
    code = ToText(fields[25]);
    // Counted on the raw field because `code` holds UTF-8 after a UTF-16 list: one Hangul syllable
    // takes three bytes there, and its size would wrongly pass for more than one character.
    hasCode = CharacterCount(fields[25]) > 1 ? 1 : 0;
}

void CPKT::CopyValues(const CPKT& other)
{
    // Set aside because the assignment below overwrites every member, hasCode and both totals
    // included. Copying an object onto itself also works.
    std::string keep = std::move(stkcd);
    *this = other;
    stkcd = std::move(keep);
}

void CPKT::Reset(int newPrice)
{
    time = 0;
    sign = 3;
    change = 0;
    changeRate = 0.0;
    price = newPrice;
    openTime.clear();
    highTime.clear();
    lowTime.clear();
    tradeSide.clear();
    // The day's prices go to 0, not to newPrice; only `price` takes the new value.
    open = high = low = 0;
    tradeVolume = 0;
    volume = tradeValue = sellVolume = buyVolume = 0;
    sellCount = buyCount = 0;
    strength = 0.0;
    avgPrice = askPrice = bidPrice = 0;
    status.clear();
    prevVolume = 0;
    btot = stot = 0;
}

}  // namespace ov
