/*
 * Connects windows, the registry and the real-time connection. An advise changes the registry
 * first and sends only the text that comes back, as 'A'; an unadvise does the same with 'B'. In
 * the other direction OnFrame strips the head, the splitter cuts the rest into records, and
 * DispatchRecord sends each record to the windows Match returns. Without a socket, advises and
 * unadvises leave the registry unchanged.
 */
#include "brokerapi/realtime/CRealTimeFeed.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "brokerapi/base/ApiErrors.h"
#include "brokerapi/base/HnxMessages.h"
#include "brokerapi/base/HnxRecords.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/realtime/RealRecordSplitter.h"
#include "brokerapi/requests/LoginSession.h"
#include "platform/window/Window.h"

namespace vexa {
namespace {}  // namespace

// Session and login are held by reference and must outlive the feed. sendRealText and sendFrame
// are called without a test, so the transport has to supply both.
CRealTimeFeed::CRealTimeFeed(Transport transport, SessionInfo& session, LoginSession& login)
    : t_(std::move(transport)), session_(session), loginSession_(login)
{}

int CRealTimeFeed::AdviseRealData(ovp::Hwnd window, const char* code, const char* keys, int keyLength)
{
    // Login is tested before the socket, so a window gets -7 even when there is no connection.
    // Admin mode skips the test.
    if (!session_.adminMode && !loginSession_.loginSucceeded) {
        ApiErrors::Trace(0, "이 함수는 로그인을 해야 사용할 수 있습니다.\n");
        if (t_.localError)
            t_.localError(window, -7);
        session_.lastError = -7;
        return 0;
    }
    if (!t_.hasSocket || !t_.hasSocket())
        return 0;
    // A key wider than the record's key fields could never be delivered whole: refused.
    if (keyLength > CRealRegistry::kMaxKey || !code)
        return 0;
    // Refreshed before the window is registered, and atomic because DispatchRecord reads it on the
    // thread that receives the records.
    if (t_.messageBase)
        messageBase_ = t_.messageBase();
    const std::string_view keyText = keys ? std::string_view(keys) : std::string_view();
    // Registering comes before sending: a record arriving right after the request would otherwise
    // find no window and be dropped. An empty text means the key was already requested, which
    // still counts as success.
    const std::string text = registry_.Register(t_.manager ? t_.manager() : ovp::Hwnd{}, window,
                                                std::string_view(code).substr(0, 3), keyText, keyLength);
    if (!text.empty())
        t_.sendRealText('A', AsBytes(text));
    return 1;
}

int CRealTimeFeed::UnadviseRealData(ovp::Hwnd window, const char* code, const char* keys, int keyLength)
{
    if (!t_.hasSocket || !t_.hasSocket())
        return 0;
    if (!code)
        return 1;
    const std::string_view keyText = keys ? std::string_view(keys) : std::string_view();
    // The result is 1 even when the window had no such registration or others still want the key;
    // nothing is sent then.
    const std::string text = registry_.Unregister(t_.manager ? t_.manager() : ovp::Hwnd{}, window,
                                                  std::string_view(code).substr(0, 3), keyText, keyLength);
    if (!text.empty())
        t_.sendRealText('B', AsBytes(text));
    return 1;
}

int CRealTimeFeed::UnadviseWindow(ovp::Hwnd window)
{
    if (!t_.hasSocket || !t_.hasSocket())
        return -2;
    bool hadAny = false;
    const std::string text = registry_.UnregisterWindow(window, hadAny);
    // -3 means the window had no registration at all; 1 with nothing sent means other windows
    // still hold its keys.
    if (!hadAny)
        return -3;
    if (text.empty())
        return 1;
    t_.sendRealText('B', AsBytes(text));
    return 1;
}

int CRealTimeFeed::Logout()
{
    const LoginSession& l = loginSession_;
    for (const auto& a : l.accounts)
        SendAccountRealUnadvise(AsBytes(std::string_view(a.number, 11)));
    // The code is padded to six characters and the whole cut to 11: code "AB" and user "user01"
    // give "SAB    user".
    char user[64];
    std::snprintf(user, sizeof user, "S%-6s%s", l.sessionCode6.c_str(), l.userId.c_str());
    SendAccountRealUnadvise(AsBytes(std::string_view(user).substr(0, 11)));
    return 1;
}

int CRealTimeFeed::RegisterOwnFeeds()
{
    const ovp::Hwnd manager = t_.manager ? t_.manager() : ovp::Hwnd{};
    // Each result is stored first so that LOC is tried even when EXT fails.
    const int ext = AdviseRealData(manager, "EXT", "", 0);
    const int loc = AdviseRealData(manager, "LOC", "", 0);
    return ext && loc ? 1 : 0;
}

void CRealTimeFeed::RegisterNoticeFeeds(int flag)
{
    SessionInfo& s = session_;
    if (s.notifyFlag == flag)
        return;
    s.notifyFlag = flag;
    const ovp::Hwnd manager = t_.manager ? t_.manager() : ovp::Hwnd{};
    static constexpr const char* kNoticeKey = "88888888888";
    // Dropping the old registrations first makes the keys new again; otherwise the advises below
    // would find them known and send nothing.
    UnadviseRealData(manager, "MS1", "", 0);
    UnadviseRealData(manager, "MST", kNoticeKey, 11);
    if (flag != 0) {
        AdviseRealData(manager, "MS1", "", 0);
        AdviseRealData(manager, "MST", kNoticeKey, 11);
    }
}

void CRealTimeFeed::OnFrame(ByteView inner)
{
    if (inner.size() < wire::kHeadSize)
        return;
    RealRecordSplitter::Split(inner.subspan(wire::kHeadSize), [this](ByteView r) { DispatchRecord(r); });
}

void CRealTimeFeed::DispatchRecord(ByteView record)
{
    if (record.size() >= 6 && std::memcmp(record.data(), "IJ_999", 6) == 0)
        return;
    // substr(3) below throws on anything shorter. Exactly three bytes are accepted and can match a
    // code without keys.
    if (record.size() < 3)
        return;
    // On a cache line of its own start: the receiving thread reads it whole, and two lines move
    // between the cores where an unaligned block could take three. The receiver read the last
    // record's block from this same place: asking for its lines back for writing now overlaps
    // their move with the match.
    alignas(64) RealDataBlock block;
    __builtin_prefetch(&block, 1);
    __builtin_prefetch(reinterpret_cast<const char*>(&block) + 64, 1);
    const std::string_view bytes(reinterpret_cast<const char*>(record.data()), record.size());
    std::vector<CRealRegistry::Target> own;
    // SendMessage can lead to another record being dispatched before this call ends. Sharing one
    // list would let the inner Match rewrite the targets the outer loop is still walking.
    const bool useKept = !keptTargetsInUse_;
    std::vector<CRealRegistry::Target>& targets = useKept ? keptTargets_ : own;
    // Clears the flag on every return path, but only in the call that took the kept list; a nested
    // call leaves it set for the outer one.
    struct InUse {
        bool& flag;
        bool on;
        ~InUse()
        {
            if (on)
                flag = false;
        }
    } inUse{keptTargetsInUse_, useKept};
    keptTargetsInUse_ = true;
    const int k = registry_.Match(bytes.substr(0, 3), bytes.substr(3), targets);
    // A record shorter than its code's key is dropped.
    if (k < 0 || std::size_t(3 + k) > record.size() || targets.empty())
        return;
    block = RealDataBlock{};
    std::memcpy(block.code, record.data(), 3);
    block.keyLength = k;
    std::memcpy(block.receivedKey, record.data() + 3, std::size_t(k));
    // A 34-byte record with an 11-character key has 34 - 3 - 11 = 20 data bytes, starting at
    // offset 14.
    block.dataLength = std::int32_t(record.size() - 3 - std::size_t(k));
    block.data = reinterpret_cast<const char*>(record.data()) + 3 + k;
    const ovp::UINT msg = ovp::UINT(messageBase_.load()) + kOffsetRealData;
    // The block lives on this stack and its data points into the record, so a window must copy
    // what it keeps before returning. A window registered under two matching keys gets the record
    // twice, each time with the other registeredKey.
    for (const auto& t : targets) {
        // Cleared for each target so that a shorter key shows no characters of the one before.
        std::memset(block.registeredKey, 0, sizeof block.registeredKey);
        std::memcpy(block.registeredKey, t.registeredKey.data(), std::min<std::size_t>(t.registeredKey.size(), 32));
        for (ovp::Hwnd w : t.windows)
            ovp::SendMessage(w, msg, 0, reinterpret_cast<ovp::LPARAM>(&block));
    }
}

}  // namespace vexa
