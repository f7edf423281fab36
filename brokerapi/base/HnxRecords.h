#pragma once
// The byte-packed records the library hands its callers with WM_HNX_TRREPLY and WM_HNX_REALDATA,
// and the reply kinds of WM_HNX_TRREPLY. The library owns every record: reply blocks live until
// HNX_ReleaseRequestData, message blocks until HNX_ReleaseMessageData, real-time blocks only while
// their message is handled. Caller and library compile against this one header, so the pointer
// members have the platform's width.
#include <cstdint>

namespace vexa {

inline constexpr int HNX_REPLY_DATA = 1;
inline constexpr int HNX_REPLY_MESSAGE = 2;
inline constexpr int HNX_REPLY_SYSERROR = 3;
inline constexpr int HNX_REPLY_RELEASE = 4;

#pragma pack(push, 1)
struct TrReplyBlock {
    std::int32_t requestId;
    std::int32_t dataLength;  // without the terminating NUL
    std::int32_t capacity;
    std::int32_t elapsedMs;  // from sending the request to the completion of this block
    std::int32_t form;       // 1 or 2
    char trCode[11];
    char continuationFlag;
    char continuationKey[19];
    char userData[31];
    char blockName[17];
    char* data;  // dataLength bytes and a NUL
};

struct TrMessageBlock {
    std::int32_t requestId;    // -1 for a local error raised before a slot was found
    std::int32_t systemError;  // 0 message, 1 system or local error
    char code[6];
    std::int32_t textLength;
    char* text;  // NUL-terminated; null when textLength <= 0
};

struct RealDataBlock {
    char code[4];
    std::int32_t keyLength;
    char receivedKey[33];
    char registeredKey[33];
    std::int32_t dataLength;
    const char* data;
};
#pragma pack(pop)

}  // namespace vexa
