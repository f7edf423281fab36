#pragma once
// A window handle that any thread may hold, copy and test. It names a window by the process that
// owns it and a serial that is never reused in that process, so a handle to a destroyed window
// stays invalid forever (IsWindow is false) instead of reaching a newer window.
#include <cstdint>
#include <functional>

namespace ovp {

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;

struct Hwnd {
    std::uint64_t value = 0;  // (process id << 32) | serial; 0 is "no window"

    static constexpr Hwnd make(std::uint32_t pid, std::uint32_t serial)
    {
        return Hwnd{(std::uint64_t(pid) << 32) | serial};
    }
    constexpr std::uint32_t pid() const { return std::uint32_t(value >> 32); }
    constexpr std::uint32_t serial() const { return std::uint32_t(value); }
    constexpr explicit operator bool() const { return value != 0; }
    friend constexpr bool operator==(Hwnd, Hwnd) = default;

    // Handles travel in WPARAM/LPARAM as the system's messages expect.
    WPARAM toWParam() const { return WPARAM(value); }
    static Hwnd fromWParam(WPARAM w) { return Hwnd{std::uint64_t(w)}; }
};

}  // namespace ovp

template <>
struct std::hash<ovp::Hwnd> {
    std::size_t operator()(ovp::Hwnd h) const noexcept { return std::hash<std::uint64_t>{}(h.value); }
};
