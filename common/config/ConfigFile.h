#pragma once
// config.dat, the settings packet shared with the user interface: the packet's CP949 text,
// zero-padded by 1 to 16 bytes to whole 16-byte blocks, AES-128-ECB under a per-member key (a
// 6-character prefix setting and the member number in 10 digits). The passwords and the restart
// copies never go into the file: Save hands them to the secret store and Load fetches them back.
// The file is replaced whole (temporary file and rename, mode 0600). The engine and the user
// interface both write it: Save and Load hold an exclusive lock on "config.dat.lock" beside it, so
// a reader never meets a half-made change of the other program. A file that was there but could
// not be read (another member's, damaged, truncated, not a regular file, not readable) is never
// written over: the next save first moves it aside as "config.dat.unreadable-<time>". Within one
// process callers still serialise Save and Load (the application mutex).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/packet/Packet.h"
#include "common/packet/PacketTags.h"

namespace ov {

class ConfigSecrets;

class ConfigFile {
public:
    static constexpr std::size_t kMaxImage = 129536;  // the largest file the loader reads
    // The longest text whose padded image still fits: 129535 bytes (one byte of padding).
    static constexpr std::size_t kMaxText = kMaxImage - 1;
    static constexpr std::string_view kDefaultKeyPrefix = "OrbanV";
    // The keys that live in the secret store instead of the file.
    static constexpr std::string_view kSecretKeys[] = {ov::tag::OVE_PWD,   ov::tag::OVE_CERT, ov::tag::ACCTPWD,
                                                       ov::tag::RE_ID,     ov::tag::RE_PWD,   ov::tag::RE_CERT,
                                                       ov::tag::RE_ACCTPWD};

    // A password as the user typed it, from its free-text form in the configuration packet
    // (where '<' and '>' are kept as their full-width forms so they cannot make tags). The secret
    // store holds this exact text; whoever logs in with a saved password reads it through here.
    static std::string PlainSecret(std::string_view freeText);

    // The 16-character key: the prefix cut or blank-padded to 6, then "%010d" of the member.
    static std::string BuildKey(std::string_view prefix, int memberSeq);
    // The prefix setting both programs read: `KeyPrefix` in [config] of ovtrader.ini in the
    // program folder, kDefaultKeyPrefix when absent.
    static std::string KeyPrefixSetting(const std::filesystem::path& programFolder);

    ConfigFile(std::filesystem::path file, std::string_view key16);

    // The encrypted image of `text`; none when the image would pass kMaxImage.
    std::optional<std::string> Encrypt(std::string_view text) const;
    // The decrypted bytes up to the first NUL, or all of them when there is none.
    std::string Decrypt(std::string_view image) const;

    enum class SaveResult { Saved, TooLarge, WriteFailed };
    struct SaveReport {
        SaveResult result = SaveResult::Saved;
        bool secretsNotSaved = false;     // passwords the user asked to save could not be kept
        std::filesystem::path keptAside;  // where an unreadable file went before this save, if one did
    };
    // Writes the packet without its secret keys; the secrets go to `secrets` (may be null: then
    // they are not kept). An oversize text is refused and the old file stays.
    SaveReport Save(const ov::EnginePacket& config, ConfigSecrets* secrets);

    enum class LoadResult { Loaded, Missing, Ignored };
    // Missing file: the packet becomes "<PKT></PKT>". A file of 10 bytes or fewer, not a multiple
    // of 16, larger than kMaxImage, whose text lacks "</PKT>" (another member's, damaged), or that
    // is not a regular readable file leaves the packet as it is and is kept aside at the next save.
    // After a load the secret keys held in `secrets` are put back into the packet.
    LoadResult Load(ov::EnginePacket& config, ConfigSecrets* secrets);

    // The packet text without the secret keys (what goes to the file).
    static std::string StripSecrets(const ov::EnginePacket& config);

private:
    // Moves the unreadable file aside when it is still the one the load met; false when it is
    // there and could not be moved (the save must not go on then).
    bool KeepUnreadableAside(std::filesystem::path& keptAt);

    std::filesystem::path file_;
    // The file a load could not read: its device and inode, so that a save moves aside only that
    // file and not a good one written since by the user interface.
    std::optional<std::pair<unsigned long long, unsigned long long>> unreadable_;
    unsigned char key_[16];
};

}  // namespace ov
