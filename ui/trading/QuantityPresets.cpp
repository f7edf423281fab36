/*
 * Keeps the quantity presets in one packet that is both the working copy and the saved form. Load
 * fills it from the file, decoding the text and salvaging what it can; Value and Set work on
 * single tags, and Save writes the whole packet back. Load also decides whether Save may write at
 * all, so it belongs before the first Save.
 */
#include "ui/trading/QuantityPresets.h"

#include <string_view>
#include <utility>

#include "common/numbers/NumberText.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/RegularFile.h"
#include "platform/text/Codepage.h"

namespace ovui {
namespace {

// Indexed as Tag counts: entry 18 (value 1) is R0 and entry 36 (100000) is M0, so reordering moves
// values to other tags.
constexpr std::int64_t kBuiltIn[QuantityPresets::kCount] = {
    10,     20,     30,     50,      100,     200,     300,     500,     800,      1000,     2000,     3000,
    4000,   5000,   6000,   7000,    8000,    9000,    1,       2,       3,        4,        5,        6,
    7,      8,      9,      10,      15,      20,      25,      30,      35,       40,       45,       50,
    100000, 200000, 500000, 1000000, 2000000, 3000000, 5000000, 7000000, 10000000, 20000000, 30000000, 50000000,
};

// A file far larger than any presets is read no further than this; its first kMaxFileBytes count.
constexpr std::size_t kReadLimit = 16 * 1024 * 1024;

// UTF-8 is tried first because its check can fail; CP949 is the fallback. The text ends at the
// first NUL, which drops the one Save appends.
std::u16string Decode(std::string_view bytes)
{
    ovp::ConvertResult utf8;
    std::u16string text = ovp::Utf8ToUtf16(bytes, &utf8);
    if (!utf8.ok)
        text = ovp::Cp949ToUtf16(bytes);
    if (const auto nul = text.find(u'\0'); nul != std::u16string::npos)
        text.resize(nul);
    return text;
}

}  // namespace

QuantityPresets::QuantityPresets() : packet_(std::u16string_view(BuiltInText())) {}

std::u16string QuantityPresets::BuiltInText()
{
    std::u16string text = u"<PKT>";
    for (int i = 0; i < kCount; ++i) {
        const std::string tag = Tag(i);
        const std::u16string t(tag.begin(), tag.end());
        const std::string v = std::to_string(kBuiltIn[i]);
        text += u"<" + t + u">" + std::u16string(v.begin(), v.end()) + u"</" + t + u">";
    }
    return text + u"</PKT>";
}

// The index runs through the three groups in turn: 17 gives Q17, 18 gives R0 and 40 gives M4 (40 -
// 18 - 18).
std::string QuantityPresets::Tag(int i)
{
    if (i < kShares)
        return "Q" + std::to_string(i);
    if (i < kShares + kPercents)
        return "R" + std::to_string(i - kShares);
    return "M" + std::to_string(i - kShares - kPercents);
}

QuantityPresets::Group QuantityPresets::GroupOf(int i)
{
    return i < kShares ? Group::Shares : i < kShares + kPercents ? Group::Percent : Group::Won;
}

std::u16string QuantityPresets::Unit(int i)
{
    switch (GroupOf(i)) {
    case Group::Shares:
        return u"JU";
    case Group::Percent:
        return u"BJ";
    case Group::Won:
        break;
    }
    return u"WON";
}

std::int64_t QuantityPresets::Value(int i) const
{
    return ov::ParseInt64(packet_.GetTag(Tag(i)));
}

// Stores the value as given; a typed value has to pass through Normalise first.
void QuantityPresets::Set(int i, std::int64_t value)
{
    const std::string tag = Tag(i);
    packet_.RemoveTag(tag);
    packet_.AddTagInt64(tag, value);
}

std::int64_t QuantityPresets::Normalise(int i, std::int64_t value)
{
    switch (GroupOf(i)) {
    case Group::Shares:
        // INT64_MIN has no positive counterpart, so negating it would overflow; it becomes
        // INT64_MAX.
        return value < 0 ? (value == INT64_MIN ? INT64_MAX : -value) : value;
    case Group::Percent:
        // For example, -5 becomes 1 and 250 becomes 100.
        return value < 0 ? 1 : value > 100 ? 100 : value;
    case Group::Won:
        break;
    }
    return value < 0 ? 0 : value;
}

void QuantityPresets::Load(const std::filesystem::path& file)
{
    notice_.clear();
    // Each Load starts afresh, so a block on saving left by an earlier file does not outlive it.
    keepFile_ = false;
    std::string bytes;
    const ovp::FileRead read = ovp::ReadRegularFile(file, bytes, kReadLimit);
    if (read == ovp::FileRead::Missing) {
        // A missing file is no damage: there is no notice, and nothing is written until Save is
        // called.
        packet_.SetText(BuiltInText());
        return;
    }
    const std::u16string name = ovp::Utf8ToUtf16(file.filename().string());
    if (read != ovp::FileRead::Ok) {
        // Not a file that can be read (a folder, a fifo, far too large): the built-in presets.
        packet_.SetText(BuiltInText());
        notice_ = u"수량 설정 파일(" + name + u")을 읽을 수 없어 기본 수량을 씁니다.\n";
    } else {
        const bool tooLarge = bytes.size() > kMaxFileBytes;
        if (tooLarge)
            bytes.resize(kMaxFileBytes);
        const std::u16string text = Decode(bytes);
        const bool accepted = bytes.size() > 10 && !text.empty() && text.find(u"</PKT>") != std::u16string::npos;
        if (accepted) {
            if (!tooLarge) {
                packet_.SetText(text);
                // An intact file leaves here untouched; the damaged and unreadable cases go on to
                // be set aside and rewritten.
                return;
            }
            // What stood after the packet made the file too large: the packet alone is kept.
            packet_.SetText(text.substr(0, text.find(u"</PKT>") + 6));
        } else if (const auto open = text.find(u"<PKT>"); open != std::u16string::npos) {
            // A cut file: the presets whose tags are whole are kept, the rest show 0.
            packet_.SetText(text.substr(open) + u"</PKT>");
        } else {
            packet_ = ov::Packet(ov::kind::kPlain);
        }
        notice_ = u"수량 설정 파일(" + name + u")이 손상되어 읽을 수 있는 값만 씁니다.\n";
    }
    // The file as it was goes aside whole, and what was read is written in its place at once.
    if (const auto aside = ovp::KeepFileAside(file)) {
        notice_ += u"원래 파일은 " + ovp::Utf8ToUtf16(aside->filename().string()) + u" 으로 보관했습니다.";
        // This runs only after the original has been moved aside, since Save replaces whatever
        // stands at that path. If it fails, the presets read stay in memory and the user is told.
        if (!Save(file))
            notice_ += u"\n읽은 값을 새 파일에 저장하지 못했습니다.";
    } else {
        // From here Save returns false until another Load clears the flag, so the only copy of the
        // user's file is not overwritten.
        keepFile_ = true;
        notice_ += u"원래 파일을 지키려고 바꾼 수량은 저장하지 않습니다.";
    }
}

std::u16string QuantityPresets::TakeNotice()
{
    // Taking the notice empties it, so a second call returns an empty text.
    return std::exchange(notice_, {});
}

bool QuantityPresets::Save(const std::filesystem::path& file) const
{
    if (keepFile_)
        return false;
    std::string bytes = ovp::Utf16ToUtf8(packet_.GetText());
    bytes.push_back('\0');
    // Replace returns an error value that is false on success, hence the negation.
    return !ovp::AtomicFile::Replace(file, bytes, ovp::kSharedFileMode);
}

}  // namespace ovui
