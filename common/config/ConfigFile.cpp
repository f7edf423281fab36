#include "common/config/ConfigFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "common/config/ConfigSecrets.h"
#include "common/crypto/LateCrypto.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/IniFile.h"
#include "platform/files/RegularFile.h"
#include "platform/log/Log.h"
#include "platform/os/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace ov {
namespace {

// config.dat belongs to the engine: its lines speak as the engine.
constexpr ovp::log::Source kLog{"OVE1"};

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { Crypto()->EVP_CIPHER_CTX_free(c); }
};

// ECB over whole blocks, no padding of OpenSSL's own: the zero padding is the file format's.
bool RunEcb(const unsigned char* key, bool encrypt, const unsigned char* in, std::size_t n, unsigned char* out)
{
    const CryptoCalls* c = Crypto();
    if (!c)
        return false;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(c->EVP_CIPHER_CTX_new());
    if (!ctx || c->EVP_CipherInit_ex(ctx.get(), c->EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) != 1)
        return false;
    c->EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int outLen = 0;
    int finLen = 0;
    if (c->EVP_CipherUpdate(ctx.get(), out, &outLen, in, static_cast<int>(n)) != 1)
        return false;
    if (c->EVP_CipherFinal_ex(ctx.get(), out + outLen, &finLen) != 1)
        return false;
    return static_cast<std::size_t>(outLen + finLen) == n;
}

constexpr std::string_view kAbsent = "\x01"
                                     "absent";

// Serialises the two programs that read and write config.dat. Without a lock file (a read-only
// folder) the caller goes on: the replace is atomic anyway, only the ordering is lost.
ovp::UniqueFd LockConfig(const std::filesystem::path& file)
{
    std::filesystem::path lockPath = file;
    lockPath += ".lock";
    ovp::UniqueFd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (fd)
        while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {}
    return fd;
}

}  // namespace

std::string ConfigFile::KeyPrefixSetting(const std::filesystem::path& programFolder)
{
    return ovp::IniFile::GetString(programFolder / "ovtrader.ini", "config", "KeyPrefix", kDefaultKeyPrefix);
}

std::string ConfigFile::BuildKey(std::string_view prefix, int memberSeq)
{
    std::string key(prefix.substr(0, 6));
    key.resize(6, ' ');
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010d", memberSeq);
    key.append(digits, 10);
    key.resize(16);
    return key;
}

ConfigFile::ConfigFile(std::filesystem::path file, std::string_view key16) : file_(std::move(file))
{
    std::memset(key_, 0, sizeof key_);
    std::memcpy(key_, key16.data(), std::min<std::size_t>(16, key16.size()));
}

std::optional<std::string> ConfigFile::Encrypt(std::string_view text) const
{
    const std::size_t n = text.size();
    if (n >= kMaxImage)  // checked before the padding is added, which could wrap around
        return std::nullopt;
    const std::size_t padded = n + 16 - (n % 16);
    if (padded > kMaxImage)
        return std::nullopt;
    std::string plain(padded, '\0');
    std::memcpy(plain.data(), text.data(), n);
    std::string image(padded, '\0');
    if (!RunEcb(key_, true, reinterpret_cast<const unsigned char*>(plain.data()), padded,
                reinterpret_cast<unsigned char*>(image.data())))
        return std::nullopt;
    Crypto()->OPENSSL_cleanse(plain.data(), plain.size());  // RunEcb succeeded: loaded
    return image;
}

std::string ConfigFile::Decrypt(std::string_view image) const
{
    const std::size_t n = image.size() - image.size() % 16;
    std::string plain(n, '\0');
    if (n == 0 || !RunEcb(key_, false, reinterpret_cast<const unsigned char*>(image.data()), n,
                          reinterpret_cast<unsigned char*>(plain.data())))
        return {};
    // Cut at the first NUL, or keep everything when a damaged image has none.
    const auto nul = plain.find('\0');
    if (nul != std::string::npos)
        plain.resize(nul);
    return plain;
}

std::string ConfigFile::PlainSecret(std::string_view freeText)
{
    std::string out;
    out.reserve(freeText.size());
    for (std::size_t i = 0; i < freeText.size(); ++i) {
        const std::string_view rest = freeText.substr(i);
        if (rest.substr(0, 2) == "\xA3\xBC") {
            out.push_back('<');
            ++i;
        } else if (rest.substr(0, 2) == "\xA3\xBE") {
            out.push_back('>');
            ++i;
        } else {
            out.push_back(freeText[i]);
            // The trail byte of a two-byte character is never taken for the start of another.
            if (static_cast<unsigned char>(freeText[i]) >= 0x81 && i + 1 < freeText.size())
                out.push_back(freeText[++i]);
        }
    }
    return out;
}

std::string ConfigFile::StripSecrets(const ov::EnginePacket& config)
{
    ov::EnginePacket copy = config;
    for (auto k : kSecretKeys)
        copy.RemoveTag(k);
    return copy.GetText();
}

bool ConfigFile::KeepUnreadableAside(std::filesystem::path& keptAt)
{
    if (!unreadable_)
        return true;
    struct stat st {};
    if (::lstat(file_.c_str(), &st) != 0 ||
        std::make_pair(static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)) !=
            *unreadable_) {
        unreadable_.reset();  // gone or replaced since: nothing of the old file is left to keep
        return true;
    }
    const auto aside = ovp::KeepFileAside(file_);
    if (!aside)
        return false;
    keptAt = *aside;
    unreadable_.reset();
    return true;
}

ConfigFile::SaveReport ConfigFile::Save(const ov::EnginePacket& config, ConfigSecrets* secrets)
{
    SaveReport report;
    const std::string text = StripSecrets(config);
    const auto image = Encrypt(text);
    if (!image) {
        report.result = SaveResult::TooLarge;
        return report;
    }
    // The secrets follow the packet: a key present is stored, a key removed from the packet is
    // removed from the store too.
    const bool storeUp = secrets && secrets->Available();
    for (auto k : kSecretKeys) {
        const std::string value = config.GetTag(k, kAbsent);
        if (value != kAbsent) {
            // The restart copies are not the user's request: without a store a restarted
            // engine simply asks for the login again.
            if ((!storeUp || !secrets->Store(k, PlainSecret(value))) && k.substr(0, 3) != "RE_")
                report.secretsNotSaved = true;
        } else if (storeUp) {
            secrets->Remove(k);
        }
    }
    const auto lock = LockConfig(file_);
    if (!KeepUnreadableAside(report.keptAside)) {
        kLog.warn("config.dat could not be read nor kept aside; it is not written over");
        report.result = SaveResult::WriteFailed;
        return report;
    }
    if (ovp::AtomicFile::Replace(file_, *image, ovp::kPrivateFileMode))
        report.result = SaveResult::WriteFailed;
    return report;
}

ConfigFile::LoadResult ConfigFile::Load(ov::EnginePacket& config, ConfigSecrets* secrets)
{
    const auto lock = LockConfig(file_);
    unreadable_.reset();
    std::string image;
    const ovp::FileRead read = ovp::ReadRegularFile(file_, image, kMaxImage);
    if (read == ovp::FileRead::Missing) {
        config.SetText("<PKT></PKT>");
        return LoadResult::Missing;
    }
    auto ignore = [&] {
        struct stat st {};
        if (::lstat(file_.c_str(), &st) == 0)
            unreadable_ =
                std::make_pair(static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
        return LoadResult::Ignored;
    };
    if (read != ovp::FileRead::Ok || image.size() <= 10 || image.size() % 16 != 0)
        return ignore();
    const std::string text = Decrypt(image);
    if (text.empty() || text.find("</PKT>") == std::string::npos)
        return ignore();
    config.SetText(text);
    if (secrets && secrets->Available()) {
        for (auto k : kSecretKeys) {
            // A key an older file still carried is dropped in favour of the store's copy.
            if (auto v = secrets->Lookup(k))
                config.SetFreeTag(k, *v);
        }
    }
    return LoadResult::Loaded;
}

}  // namespace ov
