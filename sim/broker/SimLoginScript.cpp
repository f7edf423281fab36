/*
 * Plays the broker's end of a client login: each whole request is matched by TR code and answered
 * with fixed-offset CP949 records built from two fixture files. Attach installs a handler that
 * asks Answer first and falls back to the wrapped script. Answer filters by channel, type and
 * code, and AnswerTr builds the frames and closes them with an 'F'. A certificate login that
 * verifies stores the signer's public key, and a later 'Y' packet is compared with it, so the two
 * must come in that order. The switches are shared between threads under mu_, while the fixture
 * data is filled in the constructor and only read afterwards.
 */
#include "sim/broker/SimLoginScript.h"

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "sim/base/PacketText.h"
#include "stand-ins/SKCommIF/KitStore.h"

namespace {

using Fixture = SimBrokerScript;

// Overwrites at most `width` bytes and keeps every later offset in place, since as many bytes go
// out as come in. A short text leaves the rest of its field as it was, so callers start from a
// record of spaces; a record that is too short is first grown with spaces.
void Put(std::string& b, std::size_t at, const std::string& text, std::size_t width)
{
    if (b.size() < at + width)
        b.resize(at + width, ' ');
    b.replace(at, std::min(width, text.size()), text.substr(0, width));
}

// Fields arrive padded on the right with spaces or NULs; leading blanks are kept as part of the
// value.
std::string TrimField(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

// Field widths count CP949 bytes, so text has to be converted before Put cuts it to its width.
std::string Cp(const std::string& utf8)
{
    return SimBrokerScript::Utf8ToCp949(utf8);
}

// Gives the certificate's public key as DER, the form in which the 'Y' packet's key is compared. A
// failed encoding gives an empty string, which Answer treats as no key.
std::string PublicKeyDer(X509* cert)
{
    unsigned char* der = nullptr;
    // With a null pointer passed in, OpenSSL allocates the buffer itself, hence the OPENSSL_free
    // once the bytes are copied.
    const int n = i2d_PUBKEY(X509_get0_pubkey(cert), &der);
    std::string out = n > 0 ? std::string(reinterpret_cast<char*>(der), std::size_t(n)) : std::string();
    OPENSSL_free(der);
    return out;
}

}  // namespace

bool IssueKitCertificate(const CertifiedKey& authority, const std::filesystem::path& store, const std::string& userId,
                         const std::string& password, long validForSeconds)
{
    CertValidity v;
    // Both ends are moved into the past with the start still before the end: -3600 gives a window
    // from -7200 to -3600.
    if (validForSeconds < 0) {
        v.from = 2 * validForSeconds;
        v.to = validForSeconds;
    } else {
        v.to = validForSeconds;
    }
    CertifiedKey user = FixtureCertificates::Issue(authority, userId, v);
    return skkit::Write(store, userId, user.cert.get(), user.key.get(), password);
}

SimLoginScript::SimLoginScript(std::filesystem::path dataFolder, const CertifiedKey& authority)
    : folder_(std::move(dataFolder)), authority_(authority)
{
    Load();
}

SimLoginScript::~SimLoginScript()
{
    // The handler captures `this`, so it has to be taken away before the members go. The attached
    // server must therefore outlive this script.
    if (server_)
        server_->SetMessageHandler({});
}

// Users are read before accounts, because an account line counts only when its user is known. A
// repeated user line replaces the earlier one; account records keep the order of their file.
void SimLoginScript::Load()
{
    std::istringstream users(Fixture::ReadFile(folder_ / "users.txt"));
    for (std::string line; std::getline(users, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const auto f = Fixture::Split(line, '|');
        if (f.size() < 3)
            continue;
        users_[f[0]] = User{f[1], f[2], {}};
    }
    std::istringstream accounts(Fixture::ReadFile(folder_ / "accounts.txt"));
    for (std::string line; std::getline(accounts, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const auto f = Fixture::Split(line, '|');
        // Checking the user here also keeps the users_[f[0]] below from creating an entry with an
        // empty password.
        if (f.size() < 7 || !users_.count(f[0]))
            continue;
        // The columns do not go in file order: the detail name (f[3]) lands at 25, the name (f[2])
        // at 65 and the nickname (f[4]) at 105.
        std::string rec(203, ' ');
        Put(rec, 0, f[1], 11);
        Put(rec, 20, f[5], 5);
        Put(rec, 25, Cp(f[3]), 40);
        Put(rec, 65, Cp(f[2]), 40);
        Put(rec, 105, Cp(f[4]), 40);
        rec[168] = '1';
        Put(rec, 178, f[6], 3);
        users_[f[0]].accounts.push_back(rec);
    }
}

void SimLoginScript::Attach(SimBrokerServer& server, SimBrokerScript* others)
{
    server_ = &server;
    others_ = others;
    server.SetMessageHandler([this](const SimMessage& m) {
        // A reply list that is empty still counts as an answer and stops here; only nullopt passes
        // the message on to the other script.
        if (auto r = Answer(m))
            return *r;
        return others_ ? others_->Answer(m) : std::vector<SimBrokerServer::Reply>{};
    });
}

void SimLoginScript::SetSwitches(SimLoginSwitches s)
{
    std::lock_guard lock(mu_);
    switches_ = std::move(s);
}

SimLoginSwitches SimLoginScript::Switches() const
{
    // Returns a copy, so AnswerTr works from one consistent set even if a test changes the
    // switches meanwhile.
    std::lock_guard lock(mu_);
    return switches_;
}

std::string SimLoginScript::LoginReply(char letter, const std::string& message, const std::string& dn, bool freeMember)
{
    // The last field, at 518 with 8 bytes, ends exactly at 526. Gaps between fields, such as byte
    // 81 after the 80-byte message, stay spaces. `message` must already be CP949.
    std::string r(526, ' ');
    r[0] = letter;
    Put(r, 1, message, 80);
    Put(r, 82, "SC13SESSION01", 13);
    r[135] = freeMember ? '1' : '0';
    Put(r, 136, "SC6XYZ", 6);
    Put(r, 143, dn, 256);
    Put(r, 399, "0123456789ABCDEF", 32);
    Put(r, 431, "ovsim broker", 20);
    Put(r, 451, "00", 2);
    Put(r, 470, "TEXT15VALUE0001", 15);
    Put(r, 485, "127.0.0.1", 15);
    Put(r, 518, "SC8CODE1", 8);
    return r;
}

// Three outcomes: nullopt means the message is not for the login, an empty list means it was taken
// but gets no frames, and otherwise the frames are returned.
std::optional<std::vector<SimBrokerServer::Reply>> SimLoginScript::Answer(const SimMessage& m)
{
    if (m.channel == 0 && m.type == 'Y') {
        // "%04d", the key, and the library's closing 0x03.
        if (m.payload.size() > 5) {
            // Five bytes of the payload are framing, four in front and one behind: a payload of
            // 299 bytes holds a key of 294.
            const std::string key = m.payload.substr(4, m.payload.size() - 5);
            keyMatched_ = !signerKeyDer_.empty() && key == signerKeyDer_;
        }
        return std::vector<SimBrokerServer::Reply>{};
    }
    if (m.channel != 0 || m.type != 'E')
        return std::nullopt;
    const SimTrRequest req = SimTrRequest::Parse(m.payload);
    // A code listed here without a branch of its own in AnswerTr gets that function's last branch,
    // a blank 20-byte record, as t0260 and t0200 do.
    static const std::set<std::string> kLoginTrs = {"w0921", "t0262",      "t0913", "t0201", "t5201", "t0202",
                                                    "t0901", "CACBQ90250", "t0213", "t0260", "t0200"};
    if (!req.ok || !kLoginTrs.count(req.code))
        return std::nullopt;
    // The empty list keeps the wrapped script from answering in its place, so the client really
    // waits in vain.
    if (Switches().silent.count(req.code))
        return std::vector<SimBrokerServer::Reply>{};
    return AnswerTr(m, req);
}

std::vector<SimBrokerServer::Reply> SimLoginScript::AnswerTr(const SimMessage& m, const SimTrRequest& req)
{
    const SimLoginSwitches sw = Switches();
    const std::uint8_t id = m.requestId;
    // Data frames follow the request's encryption bit: flags 0x03 become 0x13 for an encrypted
    // request. Message and end frames go out with 0x03 either way.
    const bool encrypt = (m.firstFlags & 0x10) != 0;
    std::vector<SimBrokerServer::Reply> out;
    auto data = [&](const std::string& payload, char kind = 'C') {
        out.push_back(
            {std::uint8_t(0x03 | (encrypt ? 0x10 : 0)), id, 'E', SimBrokerScript::ReplyHead(req.code, kind) + payload});
    };
    auto message = [&](const std::string& codeAndText) { out.push_back({0x03, id, 'P', codeAndText}); };
    auto end = [&] { out.push_back({0x03, id, 'F', ""}); };
    const std::string& b = req.body;

    if (req.code == "w0921") {
        // One TR serves two questions, told apart by bytes 20 and 21: "03" asks for the version,
        // anything else for the notice. The size test makes sure both bytes exist.
        const bool version = b.size() > 21 && b.substr(20, 2) == "03";
        std::string r(1136, ' ');
        Put(r, 65, version ? sw.requiredVersion : sw.noticeVersion, 20);
        Put(r, 85, version ? "1,0,0,0" : "20261214", 20);
        Put(r, 105, Cp(version ? "최신 버전이 나왔습니다." : "시스템 점검 안내"), 512);
        data(r);
    } else if (req.code == "t0262") {
        std::string r(65, ' ');
        Put(r, 0, std::to_string(sw.loginsToday), 10);
        Put(r, 10, std::to_string(sw.openSessions), 10);
        // Each session adds a row of 35 bytes after the 65-byte head, so two sessions make 135.
        // The width holds up to 90 sessions; after that 10 + i needs a third digit.
        for (int i = 0; i < sw.openSessions; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "K%05d", i + 1);
            r += "20261214" + std::string(key) + "09" + std::to_string(10 + i) + "00" + "010.000.000.0" +
                 std::to_string(10 + i);
        }
        data(r);
    } else if (req.code == "t0913") {
        if (sw.redirectTo.empty()) {
            data(std::string(20, ' '));
        } else {
            std::string r = "0000";
            Put(r, 4, sw.redirectTo, 60);
            data(r);
        }
    } else if (req.code == "t0201" || req.code == "t5201") {
        const std::string user = TrimField(b.substr(0, 8));
        // Only eight bytes are read, so a longer password in users.txt can never match.
        const std::string password = TrimField(b.size() >= 16 ? b.substr(8, 8) : "");
        auto it = users_.find(user);
        // An unknown user, a wrong password and the switch look the same to the client: a message
        // and the end frame, with no data record.
        if (it == users_.end() || password != it->second.password || sw.wrongPassword) {
            message("09001" + Cp("비밀번호가 일치하지 않습니다."));
        } else {
            lastUser_ = user;
            const bool demo = req.code == "t5201";
            // The lock switch wins over loginLetter.
            const char letter = sw.lockedAccount ? 'W' : sw.loginLetter;
            data(LoginReply(letter, Cp(letter == 'W' ? "인증서 비밀번호 5회 오류입니다." : "로그인 되었습니다."),
                            demo ? "" : it->second.dn, sw.freeMember));
        }
    } else if (req.code == "t0202") {
        const char letter = b.empty() ? ' ' : b[0];
        std::string r(84, ' ');
        // Every t0202 step clears the result, so SignatureVerified speaks of the latest request
        // only.
        verified_ = false;
        if (letter == '3' && b.size() >= 315) {
            const std::string user = TrimField(b.substr(1, 8));
            // Five digits at 310 give the signature's length; substr cuts it to the bytes present
            // when the number is larger.
            const std::size_t n = std::size_t(std::atoi(b.substr(310, 5).c_str()));
            const std::string sig = b.substr(315, n);
            bool ok = false;
            const unsigned char* p = reinterpret_cast<const unsigned char*>(sig.data());
            if (PKCS7* p7 = d2i_PKCS7(nullptr, &p, long(sig.size()))) {
                BIO* content = BIO_new(BIO_s_mem());
                // PKCS7_NOVERIFY skips the certificate chain, so this proves only that the
                // signature fits the embedded content; issuer, name and expiry are checked below.
                // The content is written to the BIO for comparison with the user ID.
                if (PKCS7_verify(p7, nullptr, nullptr, nullptr, content, PKCS7_NOVERIFY | PKCS7_BINARY) == 1) {
                    char* c = nullptr;
                    const long len = BIO_get_mem_data(content, &c);
                    char expected[16];
                    // The signed text is the ID padded to eight: "abc" must have been signed with
                    // five spaces after it.
                    std::snprintf(expected, sizeof expected, "%-8s", user.c_str());
                    STACK_OF(X509)* signers = PKCS7_get0_signers(p7, nullptr, 0);
                    X509* signer = signers && sk_X509_num(signers) > 0 ? sk_X509_value(signers, 0) : nullptr;
                    auto it = users_.find(user);
                    // The first two tests guard the dereferences after them, so they must stay in
                    // front.
                    ok = signer && it != users_.end() && std::string(c, std::size_t(len)) == expected &&
                         X509_verify(signer, X509_get0_pubkey(authority_.cert.get())) == 1 &&
                         skkit::DnOf(signer) == it->second.dn && X509_cmp_current_time(X509_get0_notAfter(signer)) > 0;
                    if (ok)
                        signerKeyDer_ = PublicKeyDer(signer);
                    // Frees only the stack; the certificates belong to p7, so `signer` must not be
                    // used after PKCS7_free.
                    sk_X509_free(signers);
                }
                BIO_free(content);
                PKCS7_free(p7);
            }
            verified_ = ok;
            r[0] = '3';
            Put(r, 1, "00", 2);
            // The expiry switch changes only the reply's letter; verified_ still reports the real
            // check.
            r[3] = sw.expiredCertificate ? 'R' : ok ? '0' : 'T';
            Put(r, 4, Cp(ok ? "인증되었습니다." : "인증서 검증에 실패했습니다."), 80);
        } else {
            r[0] = letter == '2' ? '2' : '1';
            Put(r, 1, letter == '2' ? "01" : "00", 2);
            r[3] = '0';
        }
        data(r);
    } else if (req.code == "t0901" || req.code == "CACBQ90250") {
        const std::string user = TrimField(b.size() >= 22 ? b.substr(6, 16) : "");
        auto it = users_.find(user);
        std::string r(153, ' ');
        r[29] = '0';
        // An unknown user gets the 153-byte head with count "00000". Two accounts give "00002" and
        // 153 + 2 * 203 = 559 bytes.
        const std::size_t count = it == users_.end() ? 0 : it->second.accounts.size();
        char num[8];
        std::snprintf(num, sizeof num, "%05zu", count);
        Put(r, 147, num, 5);
        if (it != users_.end())
            for (const auto& a : it->second.accounts)
                r += a;
        data(r, req.code == "t0901" ? 'D' : 'B');
    } else if (req.code == "t0213") {
        data(simpacket::Now() + std::string(20, ' '));  // the broker's time: Korea's
        message("00000" + Cp("로그인 정보를 조회했습니다."));
    } else {
        data(std::string(20, ' '));  // force close and its confirmation
    }
    // Sent after refusals too, so every TR answered here finishes with an 'F' frame.
    end();
    return out;
}
