#pragma once
// The text packet, the one message type between windows, worker threads, the two programs and the
// relay server: "<PKT>", elements "<TAG>value</TAG>" in insertion order, "</PKT>"; its kind is the
// decimal number in GBN (PacketKind). `Packet` holds UTF-16 (user interface, launcher), `EnginePacket` holds
// CP949 bytes (engine, broker library); both keep the same rules. A packet has no lock: one thread
// owns it and hands it over whole (std::unique_ptr); it never throws on malformed text.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/packet/PacketKind.h"

namespace ov {

template <class Ch>
class BasicPacket {
public:
    using String = std::basic_string<Ch>;
    using View = std::basic_string_view<Ch>;

    // An empty text: adding to it is ignored (there is no "</PKT>" to insert before).
    BasicPacket() = default;
    // "<PKT><GBN>kind</GBN></PKT>".
    explicit BasicPacket(PacketKind kind);
    // A kind is named (common/link/PacketKinds.h), never a bare number; 0 would otherwise pass as
    // a null text.
    BasicPacket(int) = delete;
    // The whole text, with every '%' stored as the full-width percent sign.
    explicit BasicPacket(View text);
    // The same packet, its text taken over without a copy when it holds no '%' (a relay frame
    // just decoded).
    static BasicPacket Adopt(String&& text);

    void SetText(View text);
    const String& GetText() const { return text_; }

    // Insert "<tag>value</tag>" before the first "</PKT>"; nothing happens when there is none.
    // The value is stored as given: text typed by a user or relayed from a peer goes through
    // FreeText first, so it cannot add or hide tags.
    void AddTag(std::string_view tag, View value);
    void AddTagInt64(std::string_view tag, std::int64_t value);

    // The text between the first "<tag>" and the first "</tag>"; `def` when either is missing;
    // empty when the closing mark stands first.
    String GetTag(std::string_view tag, View def = {}) const;
    // GetTag without a copy: a view into the packet's text (or `def`), valid until the packet
    // changes. Reading a tag allocates nothing.
    View GetTagView(std::string_view tag, View def = {}) const;
    // The tag's value without ',' read as a decimal integer (blanks, sign, digits; 0 when there
    // are none; saturated at the 64-bit range); `def` when the tag is missing.
    std::int64_t GetTagInt64(std::string_view tag, std::int64_t def) const;
    // Whether the tag stands in the packet: both its marks are there, so GetTag gives its value
    // (empty included) and not `def`. A tag's name inside a longer name or a value does not count.
    bool Has(std::string_view tag) const;

    // Removes every element equal to "<tag>current value</tag>", inner packets included.
    void RemoveTag(std::string_view tag);
    // RemoveTag, then AddTag: the tag moves to the end.
    void SetTag(std::string_view tag, View value);
    void SetTagInt64(std::string_view tag, std::int64_t value);
    // SetTag with FreeText(value): for text from a user or a peer.
    void SetFreeTag(std::string_view tag, View value) { SetTag(tag, FreeText(value)); }

    // GBN with default 0, cut to 32 bits.
    PacketKind GetGBN() const;

    // Nothing when `source` is null or does not have the tag (Has); else SetTag with the source's
    // value, empty included. A name that stands in the source only inside a longer name or a value
    // copies nothing, so it cannot empty the value this packet holds.
    void CopyTag(std::string_view tag, const BasicPacket* source);

    // '<' and '>' of free text as the full-width '＜' '＞', as the system stores '%' as '％'.
    static String FreeText(View text);
    // Every '%' as the full-width '％' (what the text constructor applies).
    static String EscapePercent(View text);

    friend bool operator==(const BasicPacket& a, const BasicPacket& b) { return a.text_ == b.text_; }

private:
    String text_;
};

// The user interface's packet: UTF-16 text, '%' stored as U+FF05.
using Packet = BasicPacket<char16_t>;
// The engine's and the broker library's packet: CP949 bytes, '%' stored as A3 A5.
using EnginePacket = BasicPacket<char>;

extern template class BasicPacket<char16_t>;
extern template class BasicPacket<char>;

}  // namespace ov
