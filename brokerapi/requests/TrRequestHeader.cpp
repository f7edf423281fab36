/*
 * Lays out the fixed-position head of a request in one buffer: 16 bytes common to all kinds, then
 * a kind header whose length depends on the kind letter. Build asks KindHeaderLength for the size,
 * allocates everything as blanks and lets the code for that kind write its fields, so a position
 * that is not written goes out as a blank. The one thing it changes outside its own buffer is the
 * caller's sequence counter.
 */
#include "brokerapi/requests/TrRequestHeader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/requests/LoginSession.h"

namespace vexa {
namespace {

// Asked twice for a kind B header: by KindHeaderLength for the size and by FillB for the content.
// Both must get the same answer, or FillB would write past a 154-byte header.
bool HasExtension(const SessionInfo& s, const LoginSession& l)
{
    return s.serverType == 2 && !l.branch[3].empty();
}

// Left-aligned, cut at the width; shorter values leave the blanks that are there.
void Put(std::uint8_t* h, int at, int width, std::string_view v)
{
    std::memcpy(h + at, v.data(), std::min<std::size_t>(v.size(), std::size_t(width)));
}
void Put(std::uint8_t* h, int at, char c)
{
    h[at] = std::uint8_t(c);
}

std::string Sequence(int& counter)
{
    char buf[16];
    // "%07d" gives at least seven characters, so taking seven from buf stays inside the text: a
    // counter of 42 gives "0000042" and is left at 43.
    std::snprintf(buf, sizeof buf, "%07d", counter);
    ++counter;
    return std::string(buf, 7);
}

void FillB(std::uint8_t* h, const TrHeaderFields& f, int& seq)
{
    const SessionInfo& s = *f.session;
    const LoginSession& l = *f.login;
    Put(h, 0, s.mediaLetter);
    Put(h, 2, 6, l.sessionCode6);
    Put(h, 13, 7, Sequence(seq));
    Put(h, 20, 8, l.userId);
    Put(h, 28, 16, l.publicAddress12);
    // Only the code inside the kind header changes for t5201; the 16-byte header before it still
    // carries t5201 itself.
    Put(h, 44, 10, f.trCode == "t5201" ? std::string_view("HNX0001") : f.trCode);
    Put(h, 54, 3, f.productCode);
    Put(h, 57, f.next ? '7' : 'C');
    Put(h, 61, f.next ? 'Y' : 'N');
    // Without a continuation the 18 bytes stay blank, even if the caller filled in
    // continuationKey.
    if (f.next)
        Put(h, 62, 18, f.continuationKey);
    Put(h, 80, 'K');
    Put(h, 81, 4, "0000");
    Put(h, 85, '0');
    Put(h, 86, 2, s.mediaCode);
    if (!f.userData.empty())
        Put(h, 98, 26, f.userData);
    Put(h, 124, 12, l.adapterAddress);
    if (HasExtension(s, l)) {
        Put(h, 88, '1');
        // The extension replaces the product code by the processing branch.
        std::memset(h + 54, ' ', 3);
        // The blanking comes first because Put leaves the bytes beyond a short value alone: branch
        // "1" over product code "ABC" would otherwise read "1BC".
        Put(h, 54, 3, std::string_view(l.branch[0]).substr(0, 3));
        // The extension starts right after the 154 bytes of the plain header and takes the other
        // 56 of the 210 that KindHeaderLength returns. The last byte written is x[42]; the 13
        // after it stay blank.
        std::uint8_t* x = h + 154;
        Put(x, 0, 3, "056");
        Put(x, 3, 3, std::string_view(l.branch[0]).substr(0, 3));
        Put(x, 6, 3, std::string_view(l.branch[1]).substr(0, 3));
        Put(x, 9, 6, "000000");
        Put(x, 15, 5, std::string_view(l.branch[2]).substr(0, 5));
        Put(x, 20, 3, std::string_view(l.branch[3]).substr(0, 3));
        Put(x, 23, 6, std::string_view(l.branch[4]).substr(0, 6));
        Put(x, 42, '0');
    }
}

void FillC(std::uint8_t* h, const TrHeaderFields& f, int& seq)
{
    const SessionInfo& s = *f.session;
    const LoginSession& l = *f.login;
    Put(h, 0, f.next ? 'Y' : 'N');
    Put(h, 1, 5, f.trName);
    Put(h, 6, s.mediaLetter);
    Put(h, 7, 6, l.sessionCode6);
    Put(h, 17, 7, Sequence(seq));
    Put(h, 24, '0');
    Put(h, 25, 8, l.userId);
    Put(h, 33, 12, l.publicAddress12);
    Put(h, 45, '0');
    if (f.trCode == "t0213")
        Put(h, 85, 3, "100");
    Put(h, 88, 12, l.adapterAddress);
}

// The last field ends at byte 121 of the 226, so the rest of the header goes out blank.
void FillD(std::uint8_t* h, const TrHeaderFields& f, int& seq)
{
    const SessionInfo& s = *f.session;
    const LoginSession& l = *f.login;
    Put(h, 0, s.mediaLetter);
    Put(h, 1, 6, l.sessionCode6);
    Put(h, 11, 7, Sequence(seq));
    Put(h, 23, f.next ? '1' : '0');
    Put(h, 24, 8, l.userId);
    Put(h, 32, 12, l.publicAddress12);
    Put(h, 52, 3, f.productCode);
    Put(h, 55, f.next ? '7' : 'C');
    Put(h, 59, f.next ? 'Y' : 'N');
    if (f.next)
        Put(h, 60, 18, f.continuationKey);
    Put(h, 78, 'K');
    Put(h, 79, 4, "0000");
    Put(h, 83, '0');
    Put(h, 84, 2, s.mediaCode);
    if (!f.userData.empty())
        Put(h, 96, 26, f.userData);
}

void FillE(std::uint8_t* h, const TrHeaderFields& f, int& seq)
{
    const SessionInfo& s = *f.session;
    const LoginSession& l = *f.login;
    Put(h, 0, s.mediaLetter);
    Put(h, 12, 7, Sequence(seq));
    Put(h, 19, 2, s.mediaCode);
    Put(h, 21, 8, f.trName);
    // Five characters at most; the rest of a longer code appears only in the 16-byte header.
    Put(h, 29, 5, f.trCode.substr(0, std::min<std::size_t>(5, f.trCode.size())));
    Put(h, 34, 8, l.userId);
    Put(h, 47, 12, l.publicAddress12);
    Put(h, 71, 2, "00");
    Put(h, 76, 3, f.productCode);
    Put(h, 79, f.next ? '7' : 'C');
    Put(h, 80, '0');
    Put(h, 81, '0');
}

}  // namespace

int TrRequestHeader::KindHeaderLength(char kind, const SessionInfo& session, const LoginSession& login)
{
    switch (kind) {
    case 'A':
        return 10;
    case 'B':
        return HasExtension(session, login) ? 210 : 154;
    case 'C':
        return 100;
    case 'D':
        return 226;
    case 'E':
        return 217;
    default:
        return 0;
    }
}

// Session and login are dereferenced before the kind is looked at, so both must be set even for a
// kind without a header. An unknown kind yields just the 16 bytes, with length 0 and its letter
// still in t[7].
Bytes TrRequestHeader::Build(const TrHeaderFields& f, int& sequence)
{
    const int k = KindHeaderLength(f.kind, *f.session, *f.login);
    Bytes out(std::size_t(16 + k), ' ');
    std::uint8_t* t = out.data();
    t[0] = f.signMarker;
    const std::string_view code = f.trCode;
    Put(t, 1, 5, code.substr(0, std::min<std::size_t>(5, code.size())));
    t[6] = 'T';
    t[7] = std::uint8_t(f.kind);
    // High byte first: the 226 of kind D is written as 0x00, 0xE2.
    t[8] = std::uint8_t(k >> 8);
    t[9] = std::uint8_t(k & 0xFF);
    // The code is split 5 + 5: "t1102" has no second part and gets "#####", a seven-character code
    // gets two characters and three blanks, and anything past the tenth character is dropped.
    if (code.size() <= 5)
        std::memcpy(t + 10, "#####", 5);
    else
        Put(t, 10, 5, code.substr(5, 5));
    t[15] = '#';
    std::uint8_t* h = t + 16;
    switch (f.kind) {
    // Fills its ten bytes exactly, 1 + 1 + 8, and leaves the sequence counter alone.
    case 'A':
        Put(h, 0, f.next ? '1' : '0');
        Put(h, 1, f.session->mediaLetter);
        Put(h, 2, 8, f.login->userId);
        break;
    case 'B':
        FillB(h, f, sequence);
        break;
    case 'C':
        FillC(h, f, sequence);
        break;
    case 'D':
        FillD(h, f, sequence);
        break;
    case 'E':
        FillE(h, f, sequence);
        break;
    default:
        break;
    }
    return out;
}

}  // namespace vexa
