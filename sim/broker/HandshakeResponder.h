// The server side of the secure-channel handshake for one connection: answers the client's
// hello with a fresh SID, the server certificate and a signature over MD5(SID); asks for the
// password; opens the sealed session secret with the server key and derives the session key as
// the client does. Fault switches make it answer the ways a client must refuse. One thread.
#pragma once

#include "sim/broker/FixtureCertificates.h"
#include "sim/broker/HandshakeMessage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct HandshakeFaults {
    HandshakeMessage::Tag tag = HandshakeMessage::Tag::Has;
    HandshakeMessage::Damage damage;
    bool noSignature = false;   // "NOSIGNED " in place of the signature
    bool signOtherSid = false;  // a valid signature, over another SID
    bool dropSidKeyword = false;
    bool badSidLength = false;         // a letter in the SID's length field
    bool oversizedCertLength = false;  // a certificate length that runs past the text
    std::string replaceCertText;       // sent in place of the certificate PEM when not empty
    std::string identificationReply = "PWD\n";
    std::string sessionReply = "OK\n";
};

class HandshakeResponder {
public:
    // The server's certificate and key, borrowed for the responder's lifetime.
    explicit HandshakeResponder(const CertifiedKey& server, HandshakeFaults faults = {});
    ~HandshakeResponder();

    // The reply to the next client message, or nothing when the message is refused.
    std::optional<std::string> Answer(std::string_view message);

    bool Established() const { return established_; }
    const std::string& Sid() const { return sid_; }
    const std::string& UserId() const { return userId_; }
    // What followed the 16-byte secret in the sealed plaintext (the password, or "NULL").
    const std::string& SealedPassword() const { return sealedPassword_; }
    const std::array<std::uint8_t, 16>& SessionKey() const { return sessionKey_; }

private:
    std::optional<std::string> OnHello(std::string_view text);
    std::optional<std::string> OnIdentification(std::string_view text);
    std::optional<std::string> OnSession(std::string_view text);

    const CertifiedKey& server_;
    HandshakeFaults faults_;
    int step_ = 0;
    bool established_ = false;
    std::string sid_;
    std::string userId_;
    std::string sealedPassword_;
    std::array<std::uint8_t, 16> sessionKey_{};
};
