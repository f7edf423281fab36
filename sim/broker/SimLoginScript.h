// The simulated broker's side of the login chain: it answers the login TRs from the fixture files
// users.txt (user|password|certificate DN) and accounts.txt (user|number|name|detail name|
// nickname|account bytes 20-24|product code) in the data folder: notices and versions, session
// count, redirect, login for the real and the demo server, the certificate login (the signature
// is checked against the user's certificate, issued by this broker's CA), the account lists and
// the login information. Every failure the login handles has a switch. Other TRs go to the
// SimBrokerScript it wraps. Answers run on the server's thread; switches and results are
// thread-safe.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/broker/FixtureCertificates.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"

struct SimLoginSwitches {
    bool wrongPassword = false;               // the login request is refused with message "09001"
    bool lockedAccount = false;               // login reply 'W': five wrong certificate passwords
    bool expiredCertificate = false;          // certificate login answered '3' 'R'
    bool freeMember = false;                  // the login reply's free-member flag
    char loginLetter = '0';                   // the login reply's result letter ('Y': no certificate, ...)
    std::string requiredVersion = "1,0,0,0";  // the version reply's required library version
    std::string noticeVersion = "N20261214";  // the notice reply's first text
    int openSessions = 0;                     // the session-count reply
    int loginsToday = 1;
    std::string redirectTo;        // a server name the redirect reply names, when not empty
    std::set<std::string> silent;  // TR codes left without any answer
};

class SimLoginScript {
public:
    // `authority` issued the users' certificates; borrowed for the script's lifetime.
    SimLoginScript(std::filesystem::path dataFolder, const CertifiedKey& authority);
    ~SimLoginScript();
    // Answers the login TRs and hands every other message to `others` (which may be null).
    void Attach(SimBrokerServer& server, SimBrokerScript* others);

    void SetSwitches(SimLoginSwitches s);
    SimLoginSwitches Switches() const;

    // What the last certificate login showed: the signature verified against a certificate of this
    // broker's CA naming the user, over the user ID.
    bool SignatureVerified() const { return verified_; }
    // The public key of the last 'Y' packet matched the certificate that signed.
    bool PublicKeyMatched() const { return keyMatched_; }

    // The t0201/t5201 reply of a user (offsets as the library reads them).
    static std::string LoginReply(char letter, const std::string& message, const std::string& dn, bool freeMember);

    std::optional<std::vector<SimBrokerServer::Reply>> Answer(const SimMessage& m);

private:
    struct User {
        std::string password, dn;
        std::vector<std::string> accounts;  // 203-byte records
    };
    void Load();
    std::vector<SimBrokerServer::Reply> AnswerTr(const SimMessage& m, const SimTrRequest& req);

    std::filesystem::path folder_;
    const CertifiedKey& authority_;
    SimBrokerServer* server_ = nullptr;
    SimBrokerScript* others_ = nullptr;
    std::map<std::string, User> users_;
    mutable std::mutex mu_;
    SimLoginSwitches switches_;
    std::string lastUser_;      // server thread only
    std::string signerKeyDer_;  // server thread only
    std::atomic<bool> verified_{false};
    std::atomic<bool> keyMatched_{false};
};

// Issues a user's certificate under `authority` and writes it, with its key sealed by `password`,
// into the certificate kit's store folder. `validForSeconds` below 0 makes it expired.
bool IssueKitCertificate(const CertifiedKey& authority, const std::filesystem::path& store, const std::string& userId,
                         const std::string& password, long validForSeconds = 365L * 86400);
