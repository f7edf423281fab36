// The digest header that opens every handshake message in both directions: a tag ("MD5 ", "HAS "
// or "SHA "), the hex digit count as "%05d ", the digest in upper-case hex, a space, then the
// text. "SHA " carries HAS-160 as "HAS " does. Stateless; every read is bounded by the given
// lengths, whatever the length fields claim.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cyphane {

struct DigestRecord {
    int digestId = 0;
    int digestLength = 0;
    std::uint8_t digest[20] = {};
};

class DigestHeader {
public:
    static constexpr int kMd5 = 101;
    static constexpr int kHas = 102;
    static constexpr int kSha = 103;  // a HAS-160 digest under another tag

    // Writes the header for text at the start of out (the caller appends the text).
    static int BuildDigestHeader(std::uint8_t* out, int outSize, int& headerLen, const std::uint8_t* text, int textLen,
                                 int digestId);
    // Checks the header of in, copies the text behind it into out (outSize bytes) and sets textLen.
    static int ParseDigestHeader(std::uint8_t* out, int outSize, int& textLen, DigestRecord& record,
                                 const std::uint8_t* in, int inLen);
    static int ComputeDigest(std::uint8_t* out, int outSize, int& len, const std::uint8_t* text, int textLen,
                             int digestId);
    // Five decimal digits and a space within the avail bytes at p give 0..99999; else -1018.
    static int ParseLengthField(const char* p, std::size_t avail);

    // Header length for an id (43 or 51), or -3020.
    static int HeaderLength(int digestId);
};

}  // namespace cyphane
