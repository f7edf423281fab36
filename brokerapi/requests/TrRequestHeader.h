#pragma once
// The head of every TR request payload: the 16-byte TR header (sign marker, code in two parts,
// kind letter, kind-header length) and the kind header A to E filled from the session values of
// the login and the modes, which the caller hands over. Pure; manager's thread.
#include <cstdint>
#include <string_view>

#include "brokerapi/frames/WireFrame.h"

namespace vexa {

struct LoginSession;
struct SessionInfo;

struct TrHeaderFields {
    std::string_view trCode;  // as sent
    char kind = ' ';
    std::string_view trName;
    bool next = false;
    std::string_view continuationKey;
    std::string_view productCode;  // of the account at the account offset; empty when none
    std::string_view userData;     // USER_DATA; empty when not set
    std::uint8_t signMarker = ' ';
    // The session values of the login and the modes the kind headers are filled from (required).
    const SessionInfo* session = nullptr;
    const LoginSession* login = nullptr;
};

class TrRequestHeader {
public:
    static constexpr std::uint8_t kSigned = 0x08;
    static constexpr std::uint8_t kNotAsked = ' ';
    static constexpr std::uint8_t kSignFailed = 0x00;

    // Kind-header length of a kind letter under these session values.
    static int KindHeaderLength(char kind, const SessionInfo& session, const LoginSession& login);
    // TR header and kind header; `sequence` is the header sequence counter, which kinds B to E
    // write as "%07d" and then increase.
    static Bytes Build(const TrHeaderFields& f, int& sequence);
};

}  // namespace vexa
