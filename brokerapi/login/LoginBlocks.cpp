/*
 * Converts between the login chain's values and the fixed-offset byte blocks exchanged with the
 * server. The builders start from a blank string of the block's full size and write fields into it
 * by offset, so unwritten bytes stay blank. The readers go the other way, checking the reply's
 * length or using field helpers that tolerate short data, and return a struct whose defaults stand
 * when the reply is too short. The account flags and the version comparison work on values already
 * read. No state is shared between calls.
 */
#include "brokerapi/login/LoginBlocks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace vexa::login {

// Never grows the block and never writes past its end. It does not blank the rest of the field:
// the padding comes from the block's initial fill, so writing a shorter text over a longer one
// would leave the old tail.
void Put(std::string& block, std::size_t at, std::string_view text, std::size_t width)
{
    if (at >= block.size())
        return;
    width = std::min(width, block.size() - at);
    const std::size_t n = std::min(text.size(), width);
    std::memcpy(block.data() + at, text.data(), n);
}

// The result is exactly width bytes even for empty data; ReadLoginReply relies on this when it
// takes element 0 of a one-byte field.
std::string Field(std::string_view data, std::size_t at, std::size_t width)
{
    std::string out(width, ' ');
    if (at < data.size()) {
        const std::size_t n = std::min(width, data.size() - at);
        std::memcpy(out.data(), data.data() + at, n);
    }
    return out;
}

// Only the tail is stripped; a zero byte in the middle of the field stays in the text.
std::string Trimmed(std::string_view data, std::size_t at, std::size_t width)
{
    std::string s = Field(data, at, width);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

long Number(std::string_view data, std::size_t at, std::size_t width)
{
    const std::string s = Field(data, at, width);
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Reading stops once the value passes 1,000,000,000, so further digits are ignored.
        v = v * 10 + (s[i] - '0');
        if (v > 1000000000L)
            break;
    }
    return v;
}

// A count from the server, capped by the whole records the data holds from `first` and by 1,000.
std::size_t BoundedCount(long count, std::size_t dataSize, std::size_t first, std::size_t size)
{
    // Without the size test the unsigned subtraction would wrap for short data. With records of
    // 203 bytes from 153, 560 bytes hold (560 - 153) / 203 = 2, so a stated count of 5 becomes 2.
    const std::size_t present = dataSize > first ? (dataSize - first) / size : 0;
    // The negative case is cut to 0 before the cast, which would otherwise turn it into a huge
    // count.
    return std::min({std::size_t(std::max(0L, count)), present, kMaxCount});
}

std::string SessionCountBlock(std::string_view userId, char media)
{
    std::string b(9, ' ');
    // A longer user id is cut at 8 bytes and so cannot run into the media byte behind it.
    Put(b, 0, userId, 8);
    b[8] = media;
    return b;
}

std::string RedirectBlock(std::string_view userId, char media, std::string_view localAddress)
{
    std::string b(25, ' ');
    Put(b, 0, userId, 8);
    b[8] = media;
    Put(b, 9, localAddress, 16);
    return b;
}

std::string RealLoginBlock(std::string_view userId, std::string_view password, char quoteFlag, char media,
                           std::string_view localAddress)
{
    // The fields fill the block exactly: 8 + 8 + 1 + 1 + 15 = 33. The address is 15 bytes wide
    // here but 16 in RedirectBlock.
    std::string b(33, ' ');
    Put(b, 0, userId, 8);
    Put(b, 8, password, 8);
    b[16] = quoteFlag;
    b[17] = media;
    Put(b, 18, localAddress, 15);
    return b;
}

std::string DemoLoginBlock(std::string_view userId, std::string_view password)
{
    std::string b(16, ' ');
    Put(b, 0, userId, 8);
    Put(b, 8, password, 8);
    return b;
}

std::string Type2LoginBlock(std::string_view mediaCode, std::string_view userId, std::string_view password,
                            std::string_view address, std::string_view code)
{
    // The user id takes 16 bytes here, not 8: 5 + 2 + 16 + 8 + 16 + 16 = 63.
    std::string b(63, ' ');
    Put(b, 0, "00001", 5);
    Put(b, 5, mediaCode, 2);
    Put(b, 7, userId, 16);
    Put(b, 23, password, 8);
    Put(b, 31, address, 16);
    Put(b, 47, code, 16);
    return b;
}

std::string NoticeBlock(bool version)
{
    std::string b(62, ' ');
    Put(b, 20, version ? "03" : "02", 2);
    // The two-digit code is followed by a zero byte, while the rest of the block stays blank.
    b[22] = '\0';
    return b;
}

std::string ForceCloseBlock(std::string_view userId, const SessionEntry& e)
{
    std::string b(30, ' ');
    Put(b, 0, userId, 8);
    // The entry's fields are read by explicit length, as they need not end in a zero byte.
    Put(b, 8, std::string_view(e.sessionKey, 6), 6);
    b[14] = '3';
    Put(b, 15, std::string_view(e.pcAddress, 15), 15);
    return b;
}

std::string CloseConfirmBlock(const SessionEntry& e)
{
    std::string b(20, ' ');
    Put(b, 0, std::string_view(e.loginDateTime, 14), 14);
    Put(b, 14, std::string_view(e.sessionKey, 6), 6);
    return b;
}

// The fixed part is 1 + 8 + 13 + 256 + 32 = 310 bytes, followed by a five-byte length, the
// signature if there is one, and a closing blank. A 344-byte signature gives the length "00344"
// and 660 bytes in all; without one the block is 316 bytes.
std::string CertLoginBlock(char letter, std::string_view userId, std::string_view sessionCode, std::string_view dn,
                           std::string_view serial, std::string_view signature)
{
    std::string b(310, ' ');
    b[0] = letter;
    Put(b, 1, userId, 8);
    Put(b, 9, sessionCode, 13);
    Put(b, 22, dn, 256);
    Put(b, 278, serial, 32);
    if (letter == '3') {
        char len[8];
        // The cap keeps the number within its five digits.
        std::snprintf(len, sizeof len, "%05d", int(std::min<std::size_t>(signature.size(), 99999)));
        b.append(len, 5);
        b.append(signature.data(), signature.size());
    } else {
        b.append(5, ' ');  // the length field stays, blank, without a signature
    }
    b.push_back(' ');
    return b;
}

std::string AccountListBlock(std::string_view userId, char media, bool freeCapture)
{
    std::string b(24, ' ');
    Put(b, 0, "00001", 5);
    b[5] = '1';
    Put(b, 6, userId, 16);
    b[22] = media;
    b[23] = freeCapture ? '1' : ' ';
    return b;
}

std::string LoginInfoBlock(std::string_view userId, char quoteFlag, char media, std::string_view sessionCode6,
                           std::string_view publicAddress, std::string_view localAddress,
                           std::string_view sessionText15)
{
    std::string b(61, ' ');
    Put(b, 0, userId, 8);
    b[8] = quoteFlag;
    b[9] = media;
    Put(b, 10, sessionCode6, 6);
    Put(b, 16, publicAddress, 15);
    Put(b, 31, localAddress, 15);
    Put(b, 46, sessionText15, 15);
    return b;
}

std::string SessionPacket(std::string_view userId, std::string_view loginTime, std::string_view sessionCode6)
{
    std::string b(28, ' ');
    Put(b, 0, userId, 8);
    Put(b, 8, loginTime, 14);
    Put(b, 22, sessionCode6, 6);
    return b;
}

std::string UserRegistration(std::string_view sessionCode6, std::string_view userId)
{
    char text[64];
    // The views are copied into strings because "%s" needs zero-terminated text. The code is
    // padded or cut to 6 and the id cut to 8, then the whole to 11, which leaves four bytes of the
    // id: "12AB" and "trader01" give "S12AB  trad".
    std::snprintf(text, sizeof text, "S%-6.6s%.8s", std::string(sessionCode6).c_str(), std::string(userId).c_str());
    return std::string(text).substr(0, 11);
}

// Reads by fixed offsets without one overall length check, so a short reply fills what it can.
// Fields taken with Field keep their full width, blanks included; those taken with Trimmed may
// come back empty.
LoginReply ReadLoginReply(std::string_view d)
{
    LoginReply r;
    if (d.empty())
        return r;
    r.letter = d[0];
    r.message = Trimmed(d, 1, 80);
    r.code13 = Field(d, 82, 13);
    r.freeMember = Field(d, 135, 1)[0];
    r.code6 = Field(d, 136, 6);
    r.dn = Trimmed(d, 143, 256);
    r.serial = Trimmed(d, 399, 32);
    r.text20 = Field(d, 431, 20);
    r.wrongPasswordCount = int(Number(d, 451, 2));
    r.text15 = Field(d, 470, 15);
    r.publicAddress = Trimmed(d, 485, 15);
    r.code8 = Field(d, 518, 8);
    return r;
}

Type2Reply ReadType2Reply(std::string_view d)
{
    Type2Reply r;
    if (d.size() <= 68)
        return r;
    r.letter = d[68];
    r.message = Trimmed(d, 69, 100);
    // Nine bytes are read at each offset although 657 and 660 are only three apart, so a value
    // there has to end at its zero byte. That is why the cut at the zero comes before the blanks
    // are stripped.
    static constexpr std::size_t at[5] = {657, 313, 660, 316, 665};
    for (int i = 0; i < 5; ++i) {
        std::string v = Field(d, at[i], 9);
        if (auto nul = v.find('\0'); nul != std::string::npos)
            v.resize(nul);
        while (!v.empty() && v.back() == ' ')
            v.pop_back();
        r.branch[i] = v.substr(0, 8);
    }
    return r;
}

SessionCountReply ReadSessionCount(std::string_view d)
{
    SessionCountReply r;
    r.loginsToday = Number(d, 0, 10);
    r.openSessions = Number(d, 10, 10);
    constexpr std::size_t kFirst = 65, kSize = 35;
    // openSessions keeps the server's number, so it can be larger than sessions.size(); loops must
    // go by the vector.
    const std::size_t n = BoundedCount(r.openSessions, d.size(), kFirst, kSize);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view rec = d.substr(kFirst + i * kSize, kSize);
        SessionEntry e;
        // The reply holds date (8), key (6), time (6), address (15); the entry keeps the key first
        // and the login date followed by the login time.
        std::memcpy(e.loginDateTime, rec.data(), 8);
        std::memcpy(e.sessionKey, rec.data() + 8, 6);
        std::memcpy(e.loginDateTime + 8, rec.data() + 14, 6);
        std::memcpy(e.pcAddress, rec.data() + 20, 15);
        r.sessions.push_back(e);
    }
    return r;
}

RedirectReply ReadRedirect(std::string_view d)
{
    RedirectReply r;
    // A reply of 43 bytes or fewer means no redirect. From 44 bytes on redirect is true even if
    // the name turns out blank, in which case server is empty.
    if (d.size() <= 43)
        return r;
    r.redirect = true;
    r.code = std::string(d.substr(0, 4));
    // substr shortens itself to the data present, so a 44-byte reply yields a 40-byte name.
    std::string name(d.substr(4, 128));
    if (auto nul = name.find('\0'); nul != std::string::npos)
        name.resize(nul);
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    r.server = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    return r;
}

NoticeReply ReadNotice(std::string_view d)
{
    NoticeReply r;
    if (d.size() < 40)
        return r;
    // From 40 to 1,135 bytes the reply counts as received but has no texts, so callers need to
    // test hasTexts as well as ignored.
    r.ignored = false;
    if (d.size() < 1136)
        return r;
    r.hasTexts = true;
    r.first = Trimmed(d, 65, 20);
    r.second = Trimmed(d, 85, 20);
    r.third = Trimmed(d, 105, 512);
    return r;
}

CertLoginReply ReadCertLoginReply(std::string_view d)
{
    CertLoginReply r;
    if (d.empty())
        return r;
    r.letter = d[0];
    r.wrongPasswordCount = int(Number(d, 1, 2));
    r.second = d.size() > 3 ? d[3] : '\0';
    r.message = Trimmed(d, 4, 80);
    return r;
}

AccountListReply ReadAccountList(std::string_view d)
{
    AccountListReply r;
    if (d.size() <= 5)
        return r;
    r.tooShort = false;
    r.result = d.size() > 29 ? d[29] : '\0';
    r.count = Number(d, 147, 5);
    constexpr std::size_t kFirst = 153, kSize = 203;
    const std::size_t n = BoundedCount(r.count, d.size(), kFirst, kSize);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view a = d.substr(kFirst + i * kSize, kSize);
        AccountRecord rec;
        // Blanks go in first so that any part of the record not copied below reads as blank rather
        // than as stray memory.
        std::memset(&rec, ' ', sizeof rec);
        std::memcpy(rec.number, a.data(), 11);
        std::memcpy(rec.name, a.data() + 65, 40);
        // Despite its name this field is used: AccountFlags takes the product group from its last
        // three bytes, which are bytes 22 to 24 of the server's record.
        std::memcpy(rec.unused1, a.data() + 20, 5);
        std::memcpy(rec.productCode, a.data() + 178, 3);
        rec.unused2[0] = a[168];
        std::memcpy(rec.detailName, a.data() + 25, 40);
        std::memcpy(rec.nickname, a.data() + 105, 40);
        r.accounts.push_back(rec);
    }
    return r;
}

// Flags are only ever set, never cleared, so the caller must zero them before the first call. A
// field holding "01055" has group "055" and sets overseasFutures.
void AccountFlags(const std::vector<AccountRecord>& accounts, int& overseasFutures, int& fx)
{
    for (const auto& a : accounts) {
        const std::string_view group(a.unused1 + 2, 3);
        if (group == "055" || group == "999")
            overseasFutures = 1;
        if (group == "056")
            fx = 1;
    }
}

namespace {
std::string TrimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return std::string(s);
}
// Returns one number more than there are commas, so even an empty text gives one part. A part
// without digits counts as 0: "1,,2" becomes 1, 0, 2.
std::vector<long> Parts(const std::string& s)
{
    std::vector<long> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(',', start);
        out.push_back(std::atol(s.substr(start, at == std::string::npos ? std::string::npos : at - start).c_str()));
        if (at == std::string::npos)
            return out;
        start = at + 1;
    }
}
}  // namespace

int OutdatedLevel(std::string_view libraryVersion, std::string_view requiredVersion)
{
    const std::string lib = TrimRight(libraryVersion), req = TrimRight(requiredVersion);
    if (lib.empty() || req.empty())
        return -1;
    // Equal comma counts give both lists the same length, which makes b[i] valid in the loop
    // bounded by a.size().
    if (std::count(lib.begin(), lib.end(), ',') != std::count(req.begin(), req.end(), ','))
        return -1;
    const auto a = Parts(lib), b = Parts(req);
    // The first differing part decides. "1,0,0,1" against "1,0,2,0" returns 3, while "2,0,0,0"
    // against "1,9,9,9" returns 0 at once because the library is ahead. Parts after the fourth are
    // not compared.
    for (std::size_t i = 0; i < std::min<std::size_t>(4, a.size()); ++i) {
        if (a[i] < b[i])
            return int(i) + 1;
        if (a[i] > b[i])
            return 0;
    }
    return 0;
}

}  // namespace vexa::login
