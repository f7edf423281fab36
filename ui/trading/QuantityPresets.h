#pragma once
// The 48 presets of the quantity picker (18 share counts Q0-Q17, 18 percentages R0-R17, 12 won
// amounts M0-M11) and their file myju.pkt in the program folder: the preset packet as UTF-8 text
// and one NUL. No window; one thread at a time.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/packet/Packet.h"

namespace ovui {

class QuantityPresets {
public:
    static constexpr int kShares = 18, kPercents = 18, kAmounts = 12;
    static constexpr int kCount = kShares + kPercents + kAmounts;
    static constexpr std::size_t kMaxFileBytes = 0x1FA00;

    enum class Group { Shares, Percent, Won };

    // The built-in presets, until Load or Set.
    QuantityPresets();

    // Reads the file: missing or unreadable gives the built-in values; a file that is too short or
    // holds no "</PKT>" keeps the presets whose tags are whole and leaves the others 0 (the user
    // sees the damage and edits it away). UTF-8, or CP949 when the bytes are not UTF-8 (files of
    // older versions). A file that is there but unreadable, damaged or larger than kMaxFileBytes
    // is kept aside whole ("<name>.unreadable-<time>") and what was read written in its place;
    // TakeNotice then says so, once. When it cannot be kept aside no save writes over it.
    void Load(const std::filesystem::path& file);
    std::u16string TakeNotice();
    // Writes the presets as they are now; replaces the file whole, so a failure keeps the old one.
    // False when it could not be written.
    bool Save(const std::filesystem::path& file) const;

    // Tag, group and value of preset i (0-47, in the order Q, R, M).
    static std::string Tag(int i);
    static Group GroupOf(int i);
    // "JU", "BJ" or "WON": what the picker returns with the value.
    static std::u16string Unit(int i);
    std::int64_t Value(int i) const;
    void Set(int i, std::int64_t value);
    // The rule of a typed preset: shares lose their sign, percentages are kept within 1..100,
    // negative amounts become 0.
    static std::int64_t Normalise(int i, std::int64_t value);

    const ov::Packet& packet() const { return packet_; }
    static std::u16string BuiltInText();

private:
    ov::Packet packet_;
    std::u16string notice_;
    bool keepFile_ = false;  // a damaged file that could not be kept aside: never written over
};

}  // namespace ovui
