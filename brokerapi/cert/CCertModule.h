#pragma once
// The certificate module: the one process-wide owner of the outside certificate kit, its context
// and the selection of the user's certificate. The kit is loaded at the first certificate step of
// a login, by absolute path from the library's folder or else from the "Common" folder beside it,
// and stays loaded; the current directory is never touched. It signs the user ID at login and the
// order requests afterwards (as the request core's signer). The certificate password is kept only
// here and in the login's session values, handed only to the kit, and wiped by Reset.
// Manager's thread only; no lock.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "brokerapi/cert/SKCommIF.h"
#include "brokerapi/requests/OrderSigner.h"
#include "platform/dynlib/DynamicLibrary.h"

namespace vexa {

class CCertModule : public OrderSigner {
public:
    // The kit's file in either folder.
    static constexpr const char* kKitFile = "libSKCommIF.so";

    ~CCertModule() override;

    // 0 ready (also when already loaded), -1 the kit's file is in neither folder or does not
    // load, -2 an entry point is missing.
    int Init(const std::filesystem::path& first, const std::filesystem::path& second);
    // 0 selected and preset, else -1 to -8 (see the .cpp).
    int SelectCertificate(std::string_view dn, std::string_view userId, std::string_view certPassword);
    // 0 with the kit's signature of the user ID as "%-8s"; -1 not loaded or nothing selected,
    // -2 the kit failed.
    int SignUserId(std::string& signature);
    // 0 with the key bytes; -1 not loaded or nothing selected, -2 the kit failed.
    int ExtractPublicKey(std::string& key);
    // The kit's last error text (CP949), empty when not loaded.
    std::string LastErrorText() const;

    // Clears the selection, the stored user ID and password, the kit context and the area.
    void Reset();
    void Unload();
    bool loaded() const { return lib_.isOpen(); }
    bool selected() const { return selected_ != 0; }
    // The selection area as the kit saw it last (tests check the library's part of it).
    const unsigned char* selectionArea() const { return area_.data(); }

    // OrderSigner: a signature of the request bytes; a kit failure resets the module, so later
    // orders go unsigned too (and the caller is told each time).
    bool Ready() const override { return loaded() && selected(); }
    bool Sign(ByteView data, Bytes& signature) override;

    // The one instance of the process.
    static CCertModule& Instance();

private:
    bool Load(const std::filesystem::path& folder);

    ovp::DynamicLibrary lib_;
    sk_if_cert_InitContextApp_t initContext_ = nullptr;
    sk_if_GetLastErrorMsg_t lastErrorMsg_ = nullptr;
    sk_if_cert_preset_context_t preset_ = nullptr;
    sk_if_cert_SignData_t signData_ = nullptr;
    sk_if_CertSetSelectExt_t setSelectExt_ = nullptr;
    sk_if_PublicKeyExtract_t publicKeyExtract_ = nullptr;
    sk_if_SelectMatchedContext_t selectMatched_ = nullptr;
    sk_if_CertExtract_t certExtract_ = nullptr;
    sk_if_GetLastErrorCode_t lastErrorCode_ = nullptr;
    sk_if_SetWrongPasswordLimit_t setWrongPasswordLimit_ = nullptr;
    sk_if_cert_SignData_notEncode_t signNotEncode_ = nullptr;
    sk_if_cert_MemFree_t memFree_ = nullptr;

    std::array<char, 100> userId_{};
    std::array<char, 100> password_{};
    int selected_ = 0;
    std::array<unsigned char, kSkContextSize> context_{};
    int matched_ = 0;
    std::array<unsigned char, kSkSelectionSize> area_{};
};

}  // namespace vexa
