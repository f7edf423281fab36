/*
 * Loads the certificate kit at run time, binds its entry points to function pointers and drives
 * them to choose the user's certificate and sign with it. Init has to succeed first, then
 * SelectCertificate, which fills the stored password, kit context and selection area that the
 * signing and key methods work from; those refuse to run until a selection stands. Reset wipes
 * that state but keeps the kit loaded, while Unload also closes it. Signature buffers come from
 * the kit and go back to it through memFree_.
 */
#include "brokerapi/cert/CCertModule.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>

namespace vexa {
namespace fs = std::filesystem;

CCertModule& CCertModule::Instance()
{
    static CCertModule m;
    return m;
}

CCertModule::~CCertModule()
{
    Unload();
}

bool CCertModule::Load(const fs::path& folder)
{
    if (folder.empty())
        return false;
    // By absolute path only: a relative folder would make the loader depend on where the
    // process happens to stand.
    std::error_code ec;
    // weakly_canonical accepts a path that does not exist, so an absent kit is caught by the
    // regular-file check that follows.
    const fs::path file = fs::weakly_canonical(fs::absolute(folder, ec) / kKitFile, ec);
    if (ec || !fs::is_regular_file(file, ec))
        return false;
    return lib_.open(file);
}

int CCertModule::Init(const fs::path& first, const fs::path& second)
{
    // Once the kit is open, the folders are ignored and the current selection stays untouched.
    if (lib_.isOpen())
        return 0;
    // The second folder is tried also when the first holds the file but it fails to load.
    if (!Load(first) && !Load(second))
        return -1;
    bool missing = false;
    auto need = [&](auto& fn, const char* name) {
        // The cast type is taken from the member itself, so the pointer's declared type in the
        // header decides how the entry point is called.
        fn = lib_.function<std::remove_reference_t<decltype(fn)>>(name);
        if (!fn)
            missing = true;
    };
    need(initContext_, "sk_if_cert_InitContextApp");
    need(lastErrorMsg_, "sk_if_GetLastErrorMsg");
    need(preset_, "sk_if_cert_preset_context");
    need(signData_, "sk_if_cert_SignData");
    need(setSelectExt_, "sk_if_CertSetSelectExt");
    need(publicKeyExtract_, "sk_if_PublicKeyExtract");
    need(selectMatched_, "sk_if_SelectMatchedContext");
    certExtract_ = lib_.function<sk_if_CertExtract_t>("sk_if_CertExtract");  // not required
    need(lastErrorCode_, "sk_if_GetLastErrorCode");
    need(setWrongPasswordLimit_, "sk_if_SetWrongPasswordLimit");
    need(signNotEncode_, "sk_if_cert_SignData_notEncode");
    need(memFree_, "sk_if_cert_MemFree");
    // A partly bound kit is never kept. This is why the other methods can check lib_.isOpen()
    // alone before calling a required entry point.
    if (missing) {
        Unload();
        return -2;
    }
    Reset();
    return 0;
}

void CCertModule::Reset()
{
    selected_ = 0;
    matched_ = 0;
    // OPENSSL_cleanse is not optimised away as a plain memset could be. It also leaves zeros,
    // which SelectCertificate relies on to terminate the texts it copies in.
    OPENSSL_cleanse(userId_.data(), userId_.size());
    OPENSSL_cleanse(password_.data(), password_.size());
    OPENSSL_cleanse(context_.data(), context_.size());
    OPENSSL_cleanse(area_.data(), area_.size());
}

void CCertModule::Unload()
{
    Reset();
    lib_.close();
    // Closing the library invalidates these addresses, so none may survive it.
    initContext_ = nullptr;
    lastErrorMsg_ = nullptr;
    preset_ = nullptr;
    signData_ = nullptr;
    setSelectExt_ = nullptr;
    publicKeyExtract_ = nullptr;
    selectMatched_ = nullptr;
    certExtract_ = nullptr;
    lastErrorCode_ = nullptr;
    setWrongPasswordLimit_ = nullptr;
    signNotEncode_ = nullptr;
    memFree_ = nullptr;
}

std::string CCertModule::LastErrorText() const
{
    if (!lib_.isOpen() || !lastErrorMsg_)
        return {};
    const char* t = lastErrorMsg_();
    // The text is copied out of the kit's memory, reading at most 1024 bytes in case no NUL comes
    // earlier.
    return t ? std::string(t, strnlen(t, 1024)) : std::string();
}

// Results: -1 kit not loaded, -2 context failed, -3 wrong password (kit 1001 or 2417), -4 expired
// (2001), -5 no certificate (2500), -6 cancelled (2501), -7 preset failed, -8 any other kit error.
int CCertModule::SelectCertificate(std::string_view dn, std::string_view userId, std::string_view certPassword)
{
    if (!lib_.isOpen())
        return -1;
    // Clearing first means a failed attempt cannot leave an earlier certificate selected.
    Reset();
    // At most 99 bytes are copied, so the last of the 100 stays zero and ends the string.
    std::memcpy(userId_.data(), userId.data(), std::min(userId.size(), userId_.size() - 1));
    std::memcpy(password_.data(), certPassword.data(), std::min(certPassword.size(), password_.size() - 1));
    if (initContext_(context_.data(), 0, 0) != 0)
        return -2;
    setWrongPasswordLimit_(1);

    const std::int32_t one = 1;
    // Offset 1495 is not aligned for an int32, hence the memcpy.
    std::memcpy(area_.data() + kSkFlagAt, &one, 4);
    // The DN is cut to 256 bytes and loses trailing blanks and NULs. Even a full one ends at
    // offset 1783, where the area is still zero from Reset, so the pointer passed to the kit below
    // is a terminated string.
    std::string_view d = dn.substr(0, kSkDnRoom);
    while (!d.empty() && (d.back() == ' ' || d.back() == '\0'))
        d.remove_suffix(1);
    std::memcpy(area_.data() + kSkDnAt, d.data(), d.size());
    if (!certPassword.empty())
        std::memcpy(area_.data() + kSkPasswordAt, certPassword.data(),
                    std::min<std::size_t>(certPassword.size(), kSkPasswordRoom));

    const int rc = selectMatched_(area_.data(), reinterpret_cast<const char*>(area_.data() + kSkDnAt), "");
    // The password has served the kit's selection; the area keeps no copy of it.
    OPENSSL_cleanse(area_.data() + kSkPasswordAt, kSkPasswordRoom);
    if (rc == 0) {
        matched_ = 1;
        if (preset_(context_.data(), area_.data()) != 0)
            return -7;
        // Set only after the preset has worked, so after -7 Ready stays false and nothing gets
        // signed.
        selected_ = 1;
        return 0;
    }
    // The error code is fetched before any other kit call is made.
    switch (lastErrorCode_()) {
    case kSkErrWrongPassword:
    case kSkErrWrongPassword2:
        return -3;
    case kSkErrExpired:
        return -4;
    case kSkErrNoCertificate:
        return -5;
    case kSkErrCancelled:
        return -6;
    default:
        return -8;
    }
}

int CCertModule::SignUserId(std::string& signature)
{
    if (!lib_.isOpen() || !selected_)
        return -1;
    char id[9];
    // Pads or cuts the ID to exactly 8 characters: "kim" is signed with five trailing spaces. The
    // ninth byte holds the NUL and is not signed.
    std::snprintf(id, sizeof id, "%-8.8s", userId_.data());
    SkData in{8, reinterpret_cast<unsigned char*>(id)};
    SkData out{0, nullptr};
    // A buffer may be set even when the call counts as failed, so it is released on that path too.
    if (signData_(context_.data(), password_.data(), &in, &out) != 0 || !out.data || out.length <= 0) {
        if (out.data)
            memFree_(out.data);
        return -2;
    }
    signature.assign(reinterpret_cast<const char*>(out.data), std::size_t(out.length));
    memFree_(out.data);
    return 0;
}

int CCertModule::ExtractPublicKey(std::string& key)
{
    if (!lib_.isOpen() || !selected_)
        return -1;
    std::int32_t length = 0;
    std::memcpy(&length, area_.data() + kSkPublicKeyLengthAt, 4);
    unsigned char out[kSkPublicKeyRoom];
    std::int32_t outLength = 0;
    // This call reports success as 1, unlike the calls above that use 0. The length is checked
    // against the 1024 bytes of out before anything is copied from it.
    if (publicKeyExtract_(area_.data() + kSkPublicKeyAt, length, out, &outLength) != 1 || outLength <= 0 ||
        outLength > kSkPublicKeyRoom)
        return -2;
    key.assign(reinterpret_cast<const char*>(out), std::size_t(outLength));
    return 0;
}

bool CCertModule::Sign(ByteView data, Bytes& signature)
{
    if (!Ready())
        return false;
    SkData in{std::int32_t(data.size()), const_cast<unsigned char*>(data.data())};
    SkData out{0, nullptr};
    unsigned char work[kSkWorkSize] = {};
    // Here only -1 means failure, so an empty result is tested for separately.
    if (signNotEncode_(context_.data(), password_.data(), &in, &out, work) == -1 || !out.data || out.length <= 0) {
        if (out.data)
            memFree_(out.data);
        // Wipes the password and selection as well; SelectCertificate must succeed again before
        // Ready returns true.
        Reset();
        return false;
    }
    signature.assign(out.data, out.data + out.length);
    memFree_(out.data);
    return true;
}

}  // namespace vexa
