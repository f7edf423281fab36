#pragma once
// The entry points of the outside certificate kit as the certificate module calls them, with the
// byte layout of the two areas the library hands the kit. The kit owns everything behind these
// calls (its certificate store, its dialogs, its error numbers); the library relies only on the
// results written beside each declaration. Manager's thread.
#include <cstdint>

extern "C" {

// A length and a pointer, the kit's descriptor for data in and signatures out.
struct SkData {
    std::int32_t length;
    unsigned char* data;
};

// Kit context and selection area sizes, and the places in the selection area the library writes
// (password at 68, the int32 1 at 1495, the DN text from 1527) and reads (the public key from
// 4092, its length as int32 at 6140).
inline constexpr int kSkContextSize = 1696;
inline constexpr int kSkSelectionSize = 12300;
inline constexpr int kSkPasswordAt = 68;
inline constexpr int kSkPasswordRoom = 32;
inline constexpr int kSkFlagAt = 1495;
inline constexpr int kSkDnAt = 1527;
inline constexpr int kSkDnRoom = 256;
inline constexpr int kSkPublicKeyAt = 4092;
inline constexpr int kSkPublicKeyLengthAt = 6140;
inline constexpr int kSkPublicKeyRoom = 1024;
inline constexpr int kSkWorkSize = 2056;

// The kit's error numbers the library maps.
inline constexpr int kSkErrWrongPassword = 1001;
inline constexpr int kSkErrWrongPassword2 = 2417;
inline constexpr int kSkErrExpired = 2001;
inline constexpr int kSkErrNoCertificate = 2500;
inline constexpr int kSkErrCancelled = 2501;

using sk_if_cert_InitContextApp_t = int (*)(void* context, int, int);                                 // 0 ok
using sk_if_GetLastErrorMsg_t = const char* (*)();                                                    // text, CP949
using sk_if_cert_preset_context_t = int (*)(void* context, void* selection);                          // 0 ok
using sk_if_cert_SignData_t = int (*)(void* context, const char* password, SkData* in, SkData* out);  // 0 ok
using sk_if_CertSetSelectExt_t = int (*)();
using sk_if_PublicKeyExtract_t = int (*)(const void* selectionAt4092, int lengthAt6140, unsigned char* out1024,
                                         std::int32_t* outLength);                                 // 1 ok
using sk_if_SelectMatchedContext_t = int (*)(void* selection, const char* dn, const char* empty);  // 0 chosen
using sk_if_CertExtract_t = int (*)();
using sk_if_GetLastErrorCode_t = int (*)();
using sk_if_SetWrongPasswordLimit_t = void (*)(int);
using sk_if_cert_SignData_notEncode_t = int (*)(void* context, const char* password, SkData* in, SkData* out,
                                                unsigned char* work2056);  // -1 fails
using sk_if_cert_MemFree_t = void (*)(void* data);
}
