#pragma once
// Turns the short input block of an order TR into the full fixed-width block the broker's servers
// take, filling the record count, the session's media code and the constant fields. A full-length
// block gets only the media code written in; other TRs and unexpected lengths pass unchanged.
// Pure and allocation-free: works in the caller's 2048-byte buffer. Any thread.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vexa {

class CConvertTR {
public:
    static constexpr std::size_t kWorkSize = 2048;

    // Returns the block to send: `work` when it converted or copied, `in` when it left the input
    // alone. `length` is in/out: the block's length, or -30/-36 for a multiple order whose count
    // is outside 1 to 7 or whose input is shorter than its items (nullptr is returned then).
    // `media` is the two-character media code.
    static const std::uint8_t* Convert(std::string_view trCode, std::uint8_t (&work)[kWorkSize], const std::uint8_t* in,
                                       int& length, std::string_view media);
};

}  // namespace vexa
