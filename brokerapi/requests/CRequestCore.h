#pragma once
// The manager's request side: the three request entries, the TR and id information maps, the
// rate limiter, the 256 slots, the reply dispatch and the messages to the caller. It sends through
// a transport (the manager's request connection, or a test's capture) and reports every failure
// to the requesting window as a system-error message. Manager's thread only: requests, replies
// (delivered there by the socket thread's blocking send) and releases all run there; no lock.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "brokerapi/base/HnxRecords.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/requests/CTRCountLimiter.h"
#include "brokerapi/requests/IdInfoMap.h"
#include "brokerapi/requests/LoginSession.h"
#include "brokerapi/requests/MessageBlocks.h"
#include "brokerapi/requests/OrderSigner.h"
#include "brokerapi/requests/ReplyAssembler.h"
#include "brokerapi/requests/RequestSlots.h"
#include "brokerapi/requests/TrInfoMap.h"

namespace vexa {

// Everything SendTRRequest decides a request by, after an entry chose its settings.
struct TrRequest {
    ovp::Hwnd window{};
    std::string code;
    const std::uint8_t* data = nullptr;
    int length = 0;
    int accountOffset = -1;
    char kind = ' ';
    std::string trName;
    int compress = 0, encrypt = 0, sign = 0, next = 0;
    std::string continuationKey;
    int perPeriod = -1, marketKind = -1, timeoutSeconds = 0, baseSeconds = 0, tenMinuteLimit = 0;
};

class CRequestCore {
public:
    struct Transport {
        // Sends a TR payload as 'E' frames: the request id, or a negative code.
        std::function<int(std::uint8_t flags, std::uint8_t requestId, ByteView payload)> sendTR;
        std::function<ovp::Hwnd()> manager;
        std::function<int()> messageBase;
        // The trace copy of a local error.
        std::function<void(std::uint8_t requestId, int code)> traceLocalError;
    };
    // The manager wires it to its request connection and hands it the reply frames
    // (CCommGateWnd.cpp).
    CRequestCore(Transport transport, SessionInfo& session = Session(), LoginSession& login = Login());

    int Request(ovp::Hwnd window, const char* trCode, const void* data, int length, int next,
                const char* continuationKey, int timeoutSeconds);
    int RequestData(ovp::Hwnd window, const char* trCode, const void* data, int length, char kind, int compress,
                    int encrypt, int sign, int next, int timeoutSeconds);
    int RequestDataEx(ovp::Hwnd window, const char* trCode, const void* data, int length, int accountOffset, char kind,
                      const char* headerText, int compress, int encrypt, int sign, int next,
                      const char* continuationKey, int timeoutSeconds);
    int SendTRRequest(TrRequest r);

    void ReleaseRequestData(int id) { replies_.ReleaseRequest(id); }
    void ReleaseMessageData(const TrMessageBlock* block) { replies_.ReleaseMessage(block); }
    int SetHeaderInfo(const char* key, const char* value);
    // A reply frame from the request connection (inner form).
    void OnPacket(ByteView inner) { replies_.OnPacket(inner); }
    // A failure of a request: a system-error message to `window` with the code's text.
    void PostLocalError(int requestId, ovp::Hwnd window, int code);

    int GetTRCountPerSec(const char* code) const;
    int GetTRCountBaseSec(const char* code) const;
    int GetTRCountLimit(const char* code) const;
    int GetTRCountRequest(const char* code) const;

    TrInfoMap& trInfo() { return trInfo_; }
    IdInfoMap& idInfo() { return idInfo_; }
    CTRCountLimiter& limiter() { return limiter_; }
    RequestSlots& requestSlots() { return slots_; }
    std::size_t liveMessages() const { return messages_.size(); }
    // The certificate module once it exists; none means every signature fails.
    void SetSigner(OrderSigner* signer) { signer_ = signer; }

private:
    bool Post(ovp::Hwnd window, int kind, ovp::LPARAM lParam);
    int Fail(int requestId, ovp::Hwnd window, int code, const char* trace);

    Transport t_;
    SessionInfo& session_;
    LoginSession& loginSession_;
    RequestSlots slots_;
    MessageBlocks messages_;
    ReplyAssembler replies_;
    TrInfoMap trInfo_;
    IdInfoMap idInfo_;
    CTRCountLimiter limiter_;
    int sequence_ = 0;
    std::string userData_;
    OrderSigner* signer_ = nullptr;
};

}  // namespace vexa
