#pragma once
// Which windows want which real-time code and key, for the real-time connection. Advises and
// unadvises come from the manager's thread, matching from the socket thread that receives the
// records: every operation takes the registry's one lock, and matching hands back copies, so
// records are delivered to windows with the lock released. Keys may carry '*' at either end.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/window/Hwnd.h"

namespace vexa {

class CRealRegistry {
public:
    static constexpr int kMaxKey = 32;

    // One registration: `keys` holds the keys one after the other, each `keyLength` characters.
    // Returns the text group for the keys nobody had wanted before ("CCC|keys;"), else empty.
    std::string Register(ovp::Hwnd manager, ovp::Hwnd window, std::string_view code, std::string_view keys,
                         int keyLength, std::uint16_t value = 0);
    // Returns the group of keys nobody wants any more, else empty.
    std::string Unregister(ovp::Hwnd manager, ovp::Hwnd window, std::string_view code, std::string_view keys,
                           int keyLength);
    // Removes the window everywhere; one "CCC|key;" group per key left without windows.
    // `hadAny` tells whether the window had any registration.
    std::string UnregisterWindow(ovp::Hwnd window, bool& hadAny);
    void Clear();
    bool empty() const;

    struct Target {
        std::string registeredKey;  // the first k characters of the matching registration
        std::vector<ovp::Hwnd> windows;
    };
    // The code's key length (-1 when nobody registered the code) and the matching registrations
    // of a received key.
    int Match(std::string_view code, std::string_view receivedKeyArea, std::vector<Target>& out) const;

    // The match span of a key: index of the first character that is not '*' in the low 16 bits,
    // of the last in the high 16 bits; -1 when the key is empty or all '*'.
    static std::int32_t SpanOf(std::string_view key);

private:
    struct WindowEntry {
        std::uint16_t value;
        ovp::Hwnd window;
    };
    struct Owner {
        ovp::Hwnd manager;
        std::vector<WindowEntry> windows;
    };
    struct KeyEntry {
        std::string key;
        std::int32_t span;
        std::vector<Owner> owners;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct CodeEntry {
        std::string code;
        int keyLength;
        std::vector<KeyEntry> keys;
        // Matching's index, built on the first match after a change: the keys whose every
        // character counts (no '*') by their text, and whether any key has a '*' (then every key
        // is looked at, in order, as before).
        mutable std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> exact{};
        mutable bool wild = false;
        mutable bool indexed = false;
        void Changed() { indexed = false; }
        void Index() const;
    };
    static std::vector<KeyEntry>::iterator FindKey(CodeEntry& c, std::string_view slice);
    static bool RemoveWindow(KeyEntry& k, ovp::Hwnd window);

    mutable std::mutex mu_;
    std::vector<CodeEntry> codes_;
};

}  // namespace vexa
