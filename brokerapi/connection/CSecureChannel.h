#pragma once
// The secure session of the request connection: one secure-channel context and whether its
// handshake completed. The handshake steps run on the socket thread, block encryption on the
// sending thread and decryption on the socket thread, so every call takes the session's lock.
#include <mutex>
#include <string>

#include "brokerapi/frames/FrameCipher.h"

struct CyphaneCtx;

namespace vexa {

class CSecureChannel final : public FrameCipher {
public:
    CSecureChannel() = default;
    ~CSecureChannel() override;
    CSecureChannel(const CSecureChannel&) = delete;
    CSecureChannel& operator=(const CSecureChannel&) = delete;

    // Drops any older context and makes a new one; false when none can be made.
    bool Renew();
    void Free();

    // The handshake's messages; each returns false on failure. Output is the text to send.
    bool Hello(Bytes& out);
    bool HelloReply(ByteView in, std::string_view userId, Bytes& idOut);
    bool IdReply(ByteView in, std::string_view password, Bytes& pwdOut);
    bool PasswordReply(ByteView in);

    bool established() const override;
    bool encrypt(ByteView plain, Bytes& out, std::size_t maxOut) override;
    bool decrypt(ByteView encrypted, Bytes& out) override;

private:
    mutable std::mutex mu_;
    CyphaneCtx* ctx_ = nullptr;
    bool established_ = false;
};

}  // namespace vexa
