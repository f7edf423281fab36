#include "ui/app/LauncherCopy.h"

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/dynlib/NativeName.h"
#include "platform/files/AtomicFile.h"

namespace ovui {
namespace fs = std::filesystem;

std::optional<unsigned long> FileCrc32(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    uLong crc = crc32(0L, Z_NULL, 0);
    char block[4096];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block), static_cast<uInt>(in.gcount()));
    return crc;
}

std::optional<unsigned long> ParseManifestCrc(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    unsigned long long value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        value = (value * 10 + static_cast<unsigned>(text[i] - '0')) & 0xFFFFFFFFFFull;
    if (digits == 0)
        return std::nullopt;
    if (negative)
        value = (~value + 1);
    return static_cast<unsigned long>(value & 0xFFFFFFFFu);
}

LauncherCopyResult InstallLauncherCopy(const fs::path& folder)
{
    const fs::path fresh = ovp::NativeProgramPath((folder / "OV2RunN.exe").string());
    const fs::path launcher = ovp::NativeProgramPath((folder / "OV2Run.exe").string());
    std::error_code ec;
    if (!fs::is_regular_file(fresh, ec) || !fs::is_regular_file(launcher, ec))
        return LauncherCopyResult::NothingToDo;
    std::ifstream crcFile(folder / "OV2RunN.crc");
    std::string crcText((std::istreambuf_iterator<char>(crcFile)), std::istreambuf_iterator<char>());
    const auto expected = ParseManifestCrc(crcText);
    const auto actual = FileCrc32(fresh);
    if (!expected || !actual || *expected != *actual)
        return LauncherCopyResult::Refused;
    std::ifstream in(fresh, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Checked again on the bytes that are written: the copy may not change between the two reads.
    if (crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())) !=
        *expected)
        return LauncherCopyResult::Refused;
    if (ovp::AtomicFile::Replace(launcher, bytes, 0755))
        return LauncherCopyResult::Failed;
    return LauncherCopyResult::Replaced;
}

}  // namespace ovui
