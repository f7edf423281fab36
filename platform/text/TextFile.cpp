/*
 * Reading loads the whole file, picks the decoder by its first bytes and hands out UTF-16, which
 * ReadUtf8 converts once more. Writing goes the other way: line ends first, then the encoding,
 * then one call that replaces the file with the finished bytes. Line ends are changed only on
 * writing, so a text read from a CR LF file still holds its CRs.
 */
#include "platform/text/TextFile.h"

#include "platform/files/RegularFile.h"
#include "platform/text/Codepage.h"
#include "platform/text/Lines.h"

namespace ovp {
namespace {

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

// Whatever sits under the name: a fifo or a device must neither hold the program nor fill its
// memory, so only a regular file within the limit is read.
std::optional<std::string> ReadBytes(const std::filesystem::path& file, FileRead* result)
{
    std::string bytes;
    const FileRead read = ReadRegularFile(file, bytes, TextFile::kMaxBytes);
    // Set on success too, so it always tells how the read went.
    if (result)
        *result = read;
    if (read != FileRead::Ok)
        return std::nullopt;
    return bytes;
}

std::u16string FromUtf16Le(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // The low byte comes first: AC 20 gives 0x20AC. Without the unsigned casts a byte from 0x80 up
    // could be sign-extended and spoil the other half of the unit.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (bytes.size() % 2 != 0)
        text += u'\xFFFD';  // a cut-off last unit
    return text;
}

template <typename Char>
std::basic_string<Char> WithCrlf(std::basic_string_view<Char> text)
{
    std::basic_string<Char> out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Looks back in the input, so "a\n" becomes "a\r\n" while "a\r\n" stays, and a second pass
        // changes nothing.
        if (text[i] == Char('\n') && (i == 0 || text[i - 1] != Char('\r')))
            out += Char('\r');
        out += text[i];
    }
    return out;
}

}  // namespace

std::optional<std::u16string> TextFile::Read(const std::filesystem::path& file, TextEncoding* found, FileRead* result)
{
    std::optional<std::string> bytes = ReadBytes(file, result);
    // `found` is left untouched on this path.
    if (!bytes)
        return std::nullopt;
    std::string_view b = *bytes;
    if (b.starts_with(kUtf16LeBom)) {
        if (found)
            *found = TextEncoding::Utf16LeBom;
        return FromUtf16Le(b.substr(kUtf16LeBom.size()));
    }
    TextEncoding form = TextEncoding::Utf8;
    if (b.starts_with(kUtf8Bom)) {
        form = TextEncoding::Utf8Bom;
        b.remove_prefix(kUtf8Bom.size());
    }
    if (found)
        *found = form;
    return Utf8ToUtf16(b);
}

std::optional<std::string> TextFile::ReadUtf8(const std::filesystem::path& file, TextEncoding* found)
{
    // Going through UTF-16 even for a UTF-8 file gives the same replacement of bad sequences as
    // Read.
    std::optional<std::u16string> text = Read(file, found);
    if (!text)
        return std::nullopt;
    return Utf16ToUtf8(*text);
}

bool TextFile::Write(const std::filesystem::path& file, std::u16string_view text, TextEncoding encoding, LineEnds ends,
                     mode_t mode)
{
    std::u16string crlf;
    if (ends == LineEnds::Crlf) {
        crlf = WithCrlf(text);
        // `text` now views `crlf`, which is therefore declared outside this block.
        text = crlf;
    }
    std::string bytes;
    switch (encoding) {
    case TextEncoding::Utf16LeBom:
        bytes.reserve(2 + text.size() * 2);
        bytes += kUtf16LeBom;
        for (char16_t u : text) {
            // Written byte by byte, so the file is little-endian whatever the machine's own order.
            bytes += static_cast<char>(u & 0xFF);
            bytes += static_cast<char>(u >> 8);
        }
        break;
    case TextEncoding::Utf8Bom:
        bytes = std::string(kUtf8Bom) + Utf16ToUtf8(text);
        break;
    case TextEncoding::Utf8:
        bytes = Utf16ToUtf8(text);
        break;
    }
    return !AtomicFile::Replace(file, bytes, mode);
}

bool TextFile::WriteUtf8(const std::filesystem::path& file, std::string_view text, TextEncoding encoding, LineEnds ends,
                         mode_t mode)
{
    // The line ends are left to Write, which adds them after the conversion.
    if (encoding == TextEncoding::Utf16LeBom)
        return Write(file, Utf8ToUtf16(text), encoding, ends, mode);
    std::string crlf;
    if (ends == LineEnds::Crlf) {
        crlf = WithCrlf(text);
        text = crlf;
    }
    std::string bytes;
    if (encoding == TextEncoding::Utf8Bom)
        bytes = kUtf8Bom;
    // The text's bytes go out as given, without being decoded or checked as UTF-8.
    bytes += text;
    return !AtomicFile::Replace(file, bytes, mode);
}

std::vector<std::u16string> TextFile::SplitLines(std::u16string_view text)
{
    // The ovp:: is needed: the plain name would find this method itself. The views are then
    // copied, so the result may outlive `text`.
    const auto views = ovp::SplitLines(text);
    return {views.begin(), views.end()};
}

}  // namespace ovp
