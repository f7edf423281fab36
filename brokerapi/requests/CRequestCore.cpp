/*
 * Turns a call to one of three request entries into a TrRequest, filled from the TR table or the
 * caller's arguments, and passes it to SendTRRequest, the one path to the transport. That path
 * raises protection, gets a request id, converts the block, checks account, rate and market,
 * builds the payload, fills the slot and sends. A refusal returns a negative code and is also
 * posted to the requesting window; success returns the id. The TR table, limiter, sequence number
 * and pending user data are shared by the entries, so one request can affect the next.
 */
#include "brokerapi/requests/CRequestCore.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "brokerapi/base/ApiErrors.h"
#include "brokerapi/base/HnxMessages.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/orders/CConvertTR.h"
#include "brokerapi/requests/LoginSession.h"
#include "brokerapi/requests/TrRequestHeader.h"
#include "platform/clock/Clock.h"
#include "platform/text/Codepage.h"
#include "platform/window/Window.h"

namespace vexa {
namespace {

// The text a caller can show when an order that asked for a signature went out without one.
constexpr int kSignatureMissing = -18;
// Tells the user that no electronic signature could be made and the order went out unsigned. It is
// converted to CP949 before it is posted.
constexpr const char* kSignatureMissingText = "전자서명을 하지 못하여 서명 없이 주문이 전송되었습니다.";

// The code is right-aligned in five characters, so -18 becomes two spaces and "-18".
std::string CodeText(int code)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%5d", code);
    return buf;
}

// What the TR information decides for a known TR whichever entry sent it: protection and the
// rate limits.
void TakeLimits(TrRequest& r, const TrInfoRecord& info)
{
    r.encrypt = info.encrypt;
    r.sign = info.sign;
    r.perPeriod = info.perPeriod;
    r.marketKind = info.marketKind;
    r.baseSeconds = info.baseSeconds;
    r.tenMinuteLimit = info.tenMinuteLimit;
}

// Why a request is refused before it leaves: the code the caller gets and the trace line.
struct Refusal {
    int code;
    const char* trace;
};

// Credentials, the account password and orders never travel in clear, whatever the TR
// information or the caller asked for. Orders are signed the same way: the file may add signing,
// never take it away; only the user's own no-signing mark in the id information does.
void RaiseProtection(TrRequest& r, const IdInfoMap& idInfo, const LoginSession& login)
{
    if (TrInfoMap::MustEncrypt(r.code))
        r.encrypt = 1;
    if (TrInfoMap::MustSign(r.code)) {
        const IdInfoRecord* user = idInfo.Find(login.userId);
        // For a TR that must be signed this overrides the table and the caller in both directions:
        // the result is 0 only when the user's record has noSigning 1. Other TRs keep the setting
        // they came with.
        r.sign = user && user->noSigning == 1 ? 0 : 1;
    }
}

// A TR that names an account goes only for an account of this login; `productCode` receives that
// account's product code.
std::optional<Refusal> MatchAccount(const TrRequest& r, const std::uint8_t* block, int length,
                                    const LoginSession& login, std::string& productCode)
{
    // A negative offset means the TR names no account, so `productCode` stays empty.
    if (r.accountOffset < 0)
        return std::nullopt;
    if (login.quoteOnly)
        return Refusal{-8, "이 함수는 시세 전용은 사용할 수 없습니다.\n"};
    if (login.accounts.empty())
        return Refusal{-25, "이 함수는 계좌가 있어야 사용이 가능합니다.\n"};
    // All 11 bytes of the account number must lie inside the block. A null block arrives with
    // length 0 and fails this test, so it is never read.
    if (r.accountOffset + 11 <= length)
        for (const auto& a : login.accounts)
            if (std::memcmp(block + r.accountOffset, a.number, 11) == 0) {
                // Takes exactly three bytes, without relying on a terminator.
                productCode.assign(a.productCode, 3);
                return std::nullopt;
            }
    return Refusal{-9, "해당하는 계좌를 가지고 있지 않아서 해당 함수를 사용할 수 없습니다.\n"};
}

// The per-period and ten-minute limits, unless the user is exempt. A TR that reaches its
// ten-minute limit is slowed down five times from then on.
std::optional<Refusal> CheckRateLimits(TrRequest& r, const LoginSession& login, SessionInfo& s, const IdInfoMap& idInfo,
                                       TrInfoMap& trInfo, CTRCountLimiter& limiter)
{
    // A continuation request gets at least 5 per period, so a TR limited to 1 can still fetch its
    // following pages at 5. Only this request's copy changes, and -1 stays unlimited.
    if (r.next && r.perPeriod != -1 && r.perPeriod < 5)
        r.perPeriod = 5;
    bool limit = true;
    if (const IdInfoRecord* user = idInfo.Find(login.userId)) {
        // The user's record decides and is remembered in the session. When no record is found, the
        // switch already in the session applies.
        s.rateLimitSwitch = user->rateLimitExempt ? 0 : 1;
        limit = !user->rateLimitExempt;
    } else if (s.rateLimitSwitch == 0) {
        limit = false;
    }
    // These requests return before limiter.Check, so the limiter does not see them here.
    if (!limit || r.perPeriod == -1)
        return std::nullopt;
    switch (limiter.Check(r.code, r.perPeriod, r.baseSeconds, r.tenMinuteLimit)) {
    case CTRCountLimiter::kTooFast:
        return Refusal{-21, "해당TR은 시간당 전송제한에 걸렸습니다.\n"};
    case CTRCountLimiter::kTenMinuteLimit:
        // Changes the table's own record, so later requests pick up the slower pace through
        // TakeLimits: a base of 1 second becomes 5. The request in hand is still refused.
        if (TrInfoRecord* info = trInfo.Find(r.code)) {
            info->baseSeconds *= 5;
            info->tenMinuteLimit = 0;
        }
        return Refusal{-34, "해당TR은 10분내 최대 전송 가능 횟수를 초과하였습니다.\n"};
    default:
        return std::nullopt;
    }
}

// The header and the converted block; the new-order TR goes out under its signed form's code.
Bytes BuildPayload(const TrRequest& r, const std::uint8_t* block, int length, const std::string& productCode,
                   const std::string& userData, const SessionInfo& session, const LoginSession& login, int& sequence)
{
    TrHeaderFields f;
    f.session = &session;
    f.login = &login;
    // Only the header carries the other code. `r.code` keeps the caller's, which conversion,
    // protection and the rate limits work with.
    f.trCode = r.code == "CSPAT00600" ? std::string_view("CSPAT00601") : std::string_view(r.code);
    f.kind = r.kind;
    f.trName = r.trName;
    f.next = r.next != 0;
    f.continuationKey = r.continuationKey;
    f.productCode = productCode;
    f.userData = userData;
    // Marks the request as signed in advance; AttachSignature overwrites the mark if signing
    // fails.
    f.signMarker = r.sign ? TrRequestHeader::kSigned : TrRequestHeader::kNotAsked;
    Bytes payload = TrRequestHeader::Build(f, sequence);
    if (length > 0)
        payload.insert(payload.end(), block, block + length);
    return payload;
}

// A request that asked for a signature and cannot have one still goes, marked unsigned, for the
// server to judge; false then, and the caller hears of it.
bool AttachSignature(Bytes& payload, OrderSigner* signer)
{
    Bytes signature;
    // The signature covers the payload from byte 16 on and is appended only afterwards, so it does
    // not cover itself. A missing signer, one that is not ready and a failed signing all end the
    // same way.
    if (signer && signer->Ready() && signer->Sign(ByteView(payload).subspan(16), signature)) {
        payload.insert(payload.end(), signature.begin(), signature.end());
        return true;
    }
    // Byte 0 lies outside the signed range, so the marker can change without touching the signed
    // bytes.
    payload[0] = TrRequestHeader::kSignFailed;
    return false;
}

}  // namespace

// `replies_` is built from `slots_` and `messages_`, so it must stay declared after them. Its
// callback captures `this`, which ties it to this very object: a copy would still post through the
// original.
CRequestCore::CRequestCore(Transport transport, SessionInfo& session, LoginSession& login)
    : t_(std::move(transport)), session_(session), loginSession_(login),
      replies_(slots_, messages_, [this](ovp::Hwnd w, int kind, ovp::LPARAM l) { return Post(w, kind, l); })
{}

// The message base is asked for at each post, so a change of base takes effect at once. When this
// returns false the block in `lParam` still belongs to the caller, who must release it.
bool CRequestCore::Post(ovp::Hwnd window, int kind, ovp::LPARAM lParam)
{
    const int base = t_.messageBase ? t_.messageBase() : int(kDefaultMessageBase);
    return ovp::PostMessage(window, ovp::UINT(base) + kOffsetReply, ovp::WPARAM(kind), lParam);
}

void CRequestCore::PostLocalError(int requestId, ovp::Hwnd window, int code)
{
    std::string text = ApiErrors::Text(code);
    if (text.size() > 1023)
        text.resize(1023);
    // The block passes to the window only when the post succeeds. On every other way out it is
    // released at the end.
    TrMessageBlock* b = messages_.Make(requestId, 1, CodeText(code), text, false, 0);
    if (ovp::IsWindow(window)) {
        // A failure before an id was obtained carries -1, which the trace shows as 255.
        if (t_.traceLocalError)
            t_.traceLocalError(std::uint8_t(requestId), code);
        // Errors of the manager's own requests, such as the usage report, are traced but not
        // posted.
        const ovp::Hwnd manager = t_.manager ? t_.manager() : ovp::Hwnd{};
        if (window != manager && Post(window, HNX_REPLY_SYSERROR, reinterpret_cast<ovp::LPARAM>(b)))
            return;
    }
    replies_.ReleaseMessage(b);
}

// Returns `code` so that a caller can report and leave in one statement. A null `trace` skips the
// log line but not the message to the window.
int CRequestCore::Fail(int requestId, ovp::Hwnd window, int code, const char* trace)
{
    if (trace)
        ApiErrors::Trace(0, "%s", trace);
    PostLocalError(requestId, window, code);
    return code;
}

int CRequestCore::Request(ovp::Hwnd window, const char* trCode, const void* data, int length, int next,
                          const char* continuationKey, int timeoutSeconds)
{
    const std::string code = trCode ? trCode : "";
    TrRequest r;
    const TrInfoRecord* info = trInfo_.Find(code);
    TrInfoRecord fallback;
    if (!info) {
        // On server type 2 a TR missing from the table is still accepted when its code has 5 or 10
        // characters, sent as kind 'A' or 'B'. Elsewhere it is refused with -23.
        if (session_.serverType == 2 && (code.size() == 5 || code.size() == 10)) {
            fallback.code = code;
            fallback.kind = code.size() == 5 ? 'A' : 'B';
            if (code.size() == 10)
                fallback.name = code;
            // -1 turns off the rate limits, and -1 as the market kind passes the market check.
            fallback.perPeriod = -1;
            fallback.marketKind = -1;
            // `info` points at `fallback` from here on, so `fallback` has to be declared outside
            // this branch.
            info = &fallback;
        } else {
            return Fail(-1, window, -23, "TR에 대한 정보를 찾을 수 없습니다.\n");
        }
    }
    r.window = window;
    r.code = code;
    // The caller's buffer is borrowed, not copied. That is enough because SendTRRequest copies it
    // into the payload before returning.
    r.data = static_cast<const std::uint8_t*>(data);
    r.length = length;
    r.kind = info->kind;
    r.accountOffset = info->accountOffset;
    TakeLimits(r, *info);
    r.trName = info->name;
    r.compress = 0;
    r.next = next;
    r.continuationKey = continuationKey ? continuationKey : "";
    r.timeoutSeconds = timeoutSeconds;
    return SendTRRequest(std::move(r));
}

int CRequestCore::RequestData(ovp::Hwnd window, const char* trCode, const void* data, int length, char kind,
                              int compress, int encrypt, int sign, int next, int timeoutSeconds)
{
    const std::string code = trCode ? trCode : "";
    TrRequest r;
    if (const TrInfoRecord* info = trInfo_.Find(code)) {
        // A known TR that names an account or is not of kind 'A' has to use another entry.
        if (info->accountOffset != -1 || info->kind != 'A')
            return Fail(-1, window, -22, "해당 TR은 해당 함수를 이용할 수 없습니다.\n");
        // For a known TR the table wins: the caller's `kind`, `encrypt` and `sign` are ignored.
        TakeLimits(r, *info);
        r.kind = 'A';
    } else {
        r.kind = kind;
        r.encrypt = encrypt;
        r.sign = sign;
        // Unknown TRs get 5 requests per period, the two named codes 99. Their base seconds and
        // ten-minute limit stay 0.
        r.perPeriod = code == "t0260" || code == "t0200" ? 99 : 5;
        r.marketKind = -1;
    }
    r.window = window;
    r.code = code;
    r.data = static_cast<const std::uint8_t*>(data);
    r.length = length;
    r.accountOffset = -1;
    r.compress = compress;
    r.next = next;
    r.timeoutSeconds = timeoutSeconds;
    return SendTRRequest(std::move(r));
}

int CRequestCore::RequestDataEx(ovp::Hwnd window, const char* trCode, const void* data, int length, int accountOffset,
                                char kind, const char* headerText, int compress, int encrypt, int sign, int next,
                                const char* continuationKey, int timeoutSeconds)
{
    const std::string code = trCode ? trCode : "";
    TrRequest r;
    // The caller's text becomes the TR name even when the table knows the TR, unlike in Request.
    // It is cut at 48 bytes.
    r.trName = std::string(headerText ? headerText : "").substr(0, 48);
    if (const TrInfoRecord* info = trInfo_.Find(code)) {
        r.kind = info->kind;
        r.accountOffset = info->accountOffset;
        TakeLimits(r, *info);
    } else {
        r.kind = kind;
        r.accountOffset = accountOffset;
        r.encrypt = encrypt;
        r.sign = sign;
        r.perPeriod = 5;
        r.marketKind = -1;
    }
    // For a known TR the offset comes from the table, so one listed without an account is refused
    // whatever offset the caller passed.
    if (r.accountOffset == -1)
        return Fail(-1, window, -24, "이 함수는 계좌위치를 지정해야 사용이 가능합니다.\n");
    r.window = window;
    r.code = code;
    r.data = static_cast<const std::uint8_t*>(data);
    r.length = length;
    r.compress = compress;
    r.next = next;
    r.continuationKey = continuationKey ? continuationKey : "";
    r.timeoutSeconds = timeoutSeconds;
    return SendTRRequest(std::move(r));
}

int CRequestCore::SendTRRequest(TrRequest r)
{
    // Runs after the entry has made its choices and before the flags and the signature are worked
    // out, so neither the table nor the caller can lower the protection.
    RaiseProtection(r, idInfo_, loginSession_);
    const ovp::Hwnd w = r.window;
    const int id = slots_.Alloc();
    if (id < 0)
        return Fail(-1, w, -13, "비어있는 Request ID 가 없습니다.\n");

    SessionInfo& s = session_;
    const LoginSession& login = loginSession_;
    // Requests also pass while a login is in progress, since the login itself has to send some.
    if (!login.loginInProgress && !login.loginSucceeded && !s.adminMode)
        return Fail(id, w, -7, "이 함수는 로그인을 해야 사용할 수 있습니다.\n");

    // `block` may point into this stack buffer after conversion, so it must not outlive the call;
    // BuildPayload copies it.
    std::uint8_t work[CConvertTR::kWorkSize];
    int length = r.length;
    const std::uint8_t* block = r.data;
    if (block && length > 0)
        block = CConvertTR::Convert(r.code, work, r.data, length, s.mediaCode);
    // Conversion reports failure as a negative length, which becomes the returned code. A negative
    // length from the caller ends here too.
    if (length < 0)
        return Fail(id, w, length, "CConvertTR::Convert 오류.\n");
    if (!block)
        length = 0;

    // The account check comes before the limiter, so a request for a wrong account does not use up
    // the TR's allowance.
    std::string productCode;
    if (const auto refused = MatchAccount(r, block, length, login, productCode))
        return Fail(id, w, refused->code, refused->trace);
    if (const auto refused = CheckRateLimits(r, login, s, idInfo_, trInfo_, limiter_))
        return Fail(id, w, refused->code, refused->trace);
    // Kind 4 needs the overseas futures right and kind 5 the FX right; other kinds pass.
    if ((r.marketKind == 4 && !s.overseasFutures) || (r.marketKind == 5 && !s.fx))
        return Fail(id, w, -6, nullptr);

    Bytes payload = BuildPayload(r, block, length, productCode, userData_, session_, loginSession_, sequence_);
    // Compression and encryption are only flagged for the transport; both together give 0x30.
    // Signing has no flag, as the payload's first byte carries it.
    const std::uint8_t flags = std::uint8_t((r.compress ? 0x20 : 0) | (r.encrypt ? 0x10 : 0));
    // The slot has its window and timeout before the frame leaves. From here on a failure must
    // release it, as the branch below does.
    slots_.Take(id, w, r.timeoutSeconds, ovp::TickMs());
    const bool signatureMissing = r.sign && !AttachSignature(payload, signer_);

    const int rc = t_.sendTR ? t_.sendTR(flags, std::uint8_t(id), payload) : -2;
    if (rc < 0) {
        slots_.Release(id);
        PostLocalError(id, w, rc);
        return rc;
    }
    // The user data goes with one request only. It is cleared after a successful send, so a
    // refused or failed request leaves it for the next attempt.
    userData_.clear();
    if (signatureMissing && ovp::IsWindow(w)) {
        // The order has already gone, so this message comes in addition to the normal id and does
        // not turn the call into a failure.
        TrMessageBlock* b =
            messages_.Make(id, 0, CodeText(kSignatureMissing), ovp::Utf8ToCp949(kSignatureMissingText), false, 0);
        if (!Post(w, HNX_REPLY_MESSAGE, reinterpret_cast<ovp::LPARAM>(b)))
            replies_.ReleaseMessage(b);
    }
    return id;
}

int CRequestCore::SetHeaderInfo(const char* key, const char* value)
{
    if (!key || strcasecmp(key, "USER_DATA") != 0)
        return 0;
    // Keeps at most 29 bytes until the next successful send, whichever entry makes it. A null
    // value clears what was set.
    userData_ = value ? std::string(value).substr(0, 29) : std::string();
    return 1;
}

// -1 can mean two things: the TR is unknown, or its table entry sets no limit.
int CRequestCore::GetTRCountPerSec(const char* code) const
{
    const TrInfoRecord* r = trInfo_.Find(code ? code : "");
    return r ? r->perPeriod : -1;
}
// After a ten-minute refusal this returns the raised value, because CheckRateLimits changes the
// table itself.
int CRequestCore::GetTRCountBaseSec(const char* code) const
{
    const TrInfoRecord* r = trInfo_.Find(code ? code : "");
    return r ? r->baseSeconds : -1;
}
int CRequestCore::GetTRCountLimit(const char* code) const
{
    const TrInfoRecord* r = trInfo_.Find(code ? code : "");
    return r ? r->tenMinuteLimit : -1;
}
int CRequestCore::GetTRCountRequest(const char* code) const
{
    return limiter_.TenMinuteCount(code ? code : "");
}

}  // namespace vexa
