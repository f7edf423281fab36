// The update manifest as the launcher reads it, from bytes no one vouched for yet: its text, its
// records, the header's serial, each record's digest, CRC, path and EXEC arguments, and the
// signature check over a split of the input into manifest and signature.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <QString>

#include "common/update/UpdateCheck.h"
#include "launcher/ManifestUpdate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = bytes.find('\n');
    if (cut != std::string_view::npos && cut < 200)
        ov::update::VerifyManifestSignature(bytes.substr(cut + 1), bytes.substr(0, cut));
    const auto records = ov::update::SplitManifest(ov::update::DecodeManifest(bytes));
    if (!records.empty())
        ov2run::ManifestSerial(records.front());
    for (const auto& record : records) {
        ov::update::RecordDigest(record);
        ov::update::ParseManifestCrc(QString::fromStdU16String(record.GetTag("CRC")).toStdString());
        ov2run::PathInFolder("/nonexistent-ov-fuzz/app", record.GetTagView("FILE"));
        ov2run::ExecArguments(record.GetTagView("PARAMS"));
    }
    return 0;
}
