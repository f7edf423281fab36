#include "ui/app/LauncherCopy.h"

#include <QString>

#include <fstream>
#include <iterator>
#include <string>

#include "common/packet/PacketTags.h"
#include "common/update/UpdateCheck.h"
#include "platform/dynlib/NativeName.h"
#include "platform/files/AtomicFile.h"

namespace ovui {
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The size and SHA-256 that the signed manifest beside the copy gives for it.
std::optional<ov::update::FileDigest> VouchedDigest(const fs::path& folder)
{
    const std::string manifest = ReadAll(folder / "OV2RunN.manifest");
    if (manifest.empty() || !ov::update::VerifyManifestSignature(manifest, ReadAll(folder / "OV2RunN.manifest.sig")))
        return std::nullopt;
    for (const auto& record : ov::update::SplitManifest(ov::update::DecodeManifest(manifest)))
        if (record.GetTag(ov::tag::TYPE) == u"FILE" && record.GetTag(ov::tag::DIR) == u"APPPATH" &&
            ovp::NativeProgramPath(QString::fromStdU16String(record.GetTag(ov::tag::FILE)).toStdString()) == "OV2RunN")
            return ov::update::RecordDigest(record);
    return std::nullopt;
}

}  // namespace

LauncherCopyResult InstallLauncherCopy(const fs::path& folder)
{
    const fs::path fresh = ovp::NativeProgramPath((folder / "OV2RunN.exe").string());
    const fs::path launcher = ovp::NativeProgramPath((folder / "OV2Run.exe").string());
    std::error_code ec;
    if (!fs::is_regular_file(fresh, ec) || !fs::is_regular_file(launcher, ec))
        return LauncherCopyResult::NothingToDo;
    const auto digest = VouchedDigest(folder);
    if (!digest)
        return LauncherCopyResult::Refused;
    // Checked on the bytes that are written: the copy may not change between check and write.
    const std::string bytes = ReadAll(fresh);
    if (bytes.size() != digest->size || ov::update::Sha256Hex(bytes) != digest->sha256)
        return LauncherCopyResult::Refused;
    // Already in place (the copy stays beside the launcher and this runs at every start): the
    // previous launcher kept from the replacement stays what it was.
    if (ReadAll(launcher) == bytes)
        return LauncherCopyResult::NothingToDo;
    const fs::path previous = folder / "OV2Run.old";
    fs::remove(previous, ec);
    fs::create_hard_link(launcher, previous, ec);
    if (ec)
        return LauncherCopyResult::Failed;
    if (ovp::AtomicFile::Replace(launcher, bytes, 0755))
        return LauncherCopyResult::Failed;
    return LauncherCopyResult::Replaced;
}

}  // namespace ovui
