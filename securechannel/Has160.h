// HAS-160, the Korean 160-bit hash (TTA), used by the digest header and the suite-5 block format.
// No packaged library carries it, so it lives here. Streaming use: Update any number of times,
// then Final once; the object is then spent. One object per thread; no shared state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cyphane {

class Has160 {
public:
    static constexpr std::size_t kDigestSize = 20;

    Has160();
    void Update(const void* data, std::size_t len);
    void Final(std::uint8_t digest[kDigestSize]);

    static void Digest(const void* data, std::size_t len, std::uint8_t digest[kDigestSize]);

private:
    void Compress(const std::uint8_t* block);

    std::uint32_t h_[5];
    std::uint64_t total_ = 0;
    std::uint8_t buffer_[64];
    std::size_t buffered_ = 0;
};

}  // namespace cyphane
