#include "ui/core/app/COV2Config.h"

#include "common/config/ConfigFile.h"
#include "common/packet/PacketTags.h"
#include "common/records/HoldKind.h"
#include "platform/text/Codepage.h"

namespace ovui {

COV2Config::COV2Config(const std::filesystem::path& programFolder, int memberSeq)
    : file_(std::make_unique<ov::ConfigFile>(
          programFolder / "config.dat",
          ov::ConfigFile::BuildKey(ov::ConfigFile::KeyPrefixSetting(programFolder), memberSeq)))
{}

COV2Config::~COV2Config() = default;

COV2Config::LoadResult COV2Config::LoadConfig()
{
    ov::EnginePacket image;
    lastSave_.reset();
    switch (file_->Load(image, nullptr)) {
    case ov::ConfigFile::LoadResult::Missing:
        settings_.SetText(u"<PKT></PKT>");
        return LoadResult::Missing;
    case ov::ConfigFile::LoadResult::Ignored:
        return LoadResult::Ignored;
    case ov::ConfigFile::LoadResult::Loaded:
        break;
    }
    settings_.SetText(ovp::Cp949ToUtf16(image.GetText()));
    // Settings of older versions kept a separate HOLD flag; it now lives in HOLDTP's "(완)" forms.
    // Only the flag itself starts the move (HOLDTP and HOLDV also begin with its letters), and
    // the file is written only when the move changed the settings.
    if (settings_.Has(ov::tag::HOLD)) {
        const std::u16string before = settings_.GetText();
        if (settings_.GetTagInt64(ov::tag::HOLD, 0) == 1) {
            const auto t = settings_.GetTagInt64(ov::tag::HOLDTP, 0);
            if (t <= ov::ToInt(ov::HoldKind::kFixedPrice))
                settings_.SetTagInt64(ov::tag::HOLDTP, t + ov::kAfterTargetStep);
        }
        settings_.RemoveTag(ov::tag::HOLD);
        if (settings_.GetText() != before)
            SaveConfig();
    }
    return LoadResult::Loaded;
}

COV2Config::SaveResult COV2Config::SaveConfig()
{
    const ov::EnginePacket image(ovp::Utf16ToCp949(settings_.GetText()));
    lastSave_ = SaveResult::WriteFailed;
    switch (file_->Save(image, nullptr).result) {
    case ov::ConfigFile::SaveResult::Saved:
        lastSave_ = SaveResult::Saved;
        break;
    case ov::ConfigFile::SaveResult::TooLarge:
        lastSave_ = SaveResult::TooLarge;
        break;
    case ov::ConfigFile::SaveResult::WriteFailed:
        break;
    }
    return *lastSave_;
}

}  // namespace ovui
