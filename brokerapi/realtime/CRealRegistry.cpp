/*
 * Keeps a tree of codes, keys, managers and windows, and reports which keys gained their first
 * window or lost their last. Only those keys go into the returned texts, so windows sharing a key
 * cause one request to the server. A code's key length is set by its first registration and holds
 * until the code is dropped. Match reads the same tree through an index that goes stale when a
 * code's key list changes. FindKey, RemoveWindow and Index take no lock themselves and rely on the
 * caller holding mu_.
 */
#include "brokerapi/realtime/CRealRegistry.h"

#include <algorithm>

namespace vexa {
namespace {

// A length of zero or less gives one empty slice, so codes without keys run through the same loops
// as the others. Trailing characters that do not fill a key are dropped: nine characters at length
// 4 give two slices. The slices are views into keys and must not outlive it.
std::vector<std::string_view> Slices(std::string_view keys, int keyLength)
{
    std::vector<std::string_view> out;
    if (keyLength <= 0) {
        out.emplace_back();
        return out;
    }
    const std::size_t n = keys.size() / std::size_t(keyLength);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(keys.substr(i * std::size_t(keyLength), std::size_t(keyLength)));
    return out;
}

}  // namespace

// "**AB*" has first 2 and last 3, giving (3 << 16) | 2 = 196610. A '*' between other characters
// falls inside the span and is compared literally.
std::int32_t CRealRegistry::SpanOf(std::string_view key)
{
    const auto first = key.find_first_not_of('*');
    if (first == std::string_view::npos)
        return -1;
    const auto last = key.find_last_not_of('*');
    return std::int32_t((last << 16) | first);
}

// Compares at the code's stored key length, not the caller's. A code without keys holds at most
// one entry, so begin() is that entry, or end() while there is none.
std::vector<CRealRegistry::KeyEntry>::iterator CRealRegistry::FindKey(CodeEntry& c, std::string_view slice)
{
    if (c.keyLength <= 0)
        return c.keys.begin();
    const std::size_t k = std::size_t(c.keyLength);
    return std::find_if(c.keys.begin(), c.keys.end(),
                        [&](const KeyEntry& e) { return e.key.substr(0, k) == slice.substr(0, k); });
}

std::string CRealRegistry::Register(ovp::Hwnd manager, ovp::Hwnd window, std::string_view code, std::string_view keys,
                                    int keyLength, std::uint16_t value)
{
    code = code.substr(0, 3);
    std::lock_guard lock(mu_);
    auto c = std::find_if(codes_.begin(), codes_.end(), [&](const CodeEntry& e) { return e.code == code; });
    if (c == codes_.end()) {
        codes_.push_back(CodeEntry{std::string(code), keyLength, {}});
        c = codes_.end() - 1;
    }
    std::string text = std::string(code) + "|";
    bool anyNew = false;
    // With "AAAA" already registered under MST, "AAAABBBB" at length 4 yields "MST|BBBB;". A new
    // code without keys yields just the code, as in "EXT|;".
    for (std::string_view slice : Slices(keys, keyLength)) {
        auto k = FindKey(*c, slice);
        if (k != c->keys.end()) {
            auto o =
                std::find_if(k->owners.begin(), k->owners.end(), [&](const Owner& e) { return e.manager == manager; });
            if (o == k->owners.end()) {
                k->owners.push_back(Owner{manager, {}});
                o = k->owners.end() - 1;
            }
            auto w = std::find_if(o->windows.begin(), o->windows.end(),
                                  [&](const WindowEntry& e) { return e.window == window; });
            // Registering again only replaces the value. Registrations are not counted, so a
            // single Unregister undoes any number of them.
            if (w == o->windows.end())
                o->windows.push_back(WindowEntry{value, window});
            else
                w->value = value;
            continue;
        }
        c->keys.push_back(KeyEntry{std::string(slice), SpanOf(slice), {Owner{manager, {WindowEntry{value, window}}}}});
        // The index lacks the new key until it is rebuilt. A new owner or window on a known key
        // needs no rebuild, since the index leads to the entry and not to its windows.
        c->Changed();
        if (c->keyLength > 0)
            text += slice;
        anyNew = true;
    }
    if (!anyNew)
        return {};
    return text + ";";
}

// Works across all managers, unlike Unregister. Owners left without windows are erased too, so an
// empty owner list means that nobody wants the key.
bool CRealRegistry::RemoveWindow(KeyEntry& k, ovp::Hwnd window)
{
    bool removed = false;
    for (auto o = k.owners.begin(); o != k.owners.end();) {
        const auto before = o->windows.size();
        std::erase_if(o->windows, [&](const WindowEntry& e) { return e.window == window; });
        removed |= o->windows.size() != before;
        o = o->windows.empty() ? k.owners.erase(o) : o + 1;
    }
    return removed;
}

std::string CRealRegistry::Unregister(ovp::Hwnd manager, ovp::Hwnd window, std::string_view code, std::string_view keys,
                                      int keyLength)
{
    code = code.substr(0, 3);
    std::lock_guard lock(mu_);
    auto c = std::find_if(codes_.begin(), codes_.end(), [&](const CodeEntry& e) { return e.code == code; });
    if (c == codes_.end())
        return {};
    std::string text = std::string(code) + "|";
    bool anyRemoved = false;
    for (std::string_view slice : Slices(keys, keyLength)) {
        auto k = FindKey(*c, slice);
        if (k == c->keys.end())
            continue;
        // Only this manager's entry for the window goes; the same window registered through
        // another manager keeps the key alive.
        for (auto& o : k->owners)
            if (o.manager == manager)
                std::erase_if(o.windows, [&](const WindowEntry& e) { return e.window == window; });
        std::erase_if(k->owners, [](const Owner& o) { return o.windows.empty(); });
        if (k->owners.empty()) {
            // The key text must be taken before the erase destroys the entry.
            if (c->keyLength > 0)
                text += k->key;
            c->keys.erase(k);
            c->Changed();
            anyRemoved = true;
        }
        // Erasing the code invalidates c, so the loop has to end here. A later Register may then
        // start the code with a different key length.
        if (c->keys.empty()) {
            codes_.erase(c);
            break;
        }
    }
    if (!anyRemoved)
        return {};
    return text + ";";
}

std::string CRealRegistry::UnregisterWindow(ovp::Hwnd window, bool& hadAny)
{
    std::lock_guard lock(mu_);
    hadAny = false;
    std::string text;
    for (auto c = codes_.begin(); c != codes_.end();) {
        for (auto k = c->keys.begin(); k != c->keys.end();) {
            // hadAny can end up true while the text stays empty, when other windows still want the
            // same keys.
            if (RemoveWindow(*k, window))
                hadAny = true;
            if (k->owners.empty()) {
                const std::size_t n = c->keyLength > 0 ? std::min(k->key.size(), std::size_t(c->keyLength)) : 0;
                text += c->code + "|" + k->key.substr(0, n) + ";";
                k = c->keys.erase(k);
                c->Changed();
            } else {
                ++k;
            }
        }
        c = c->keys.empty() ? codes_.erase(c) : c + 1;
    }
    return text;
}

void CRealRegistry::Clear()
{
    std::lock_guard lock(mu_);
    codes_.clear();
}

bool CRealRegistry::empty() const
{
    std::lock_guard lock(mu_);
    return codes_.empty();
}

void CRealRegistry::CodeEntry::Index() const
{
    exact.clear();
    wild = false;
    const int k = std::max(keyLength, 0);
    // For k = 4 this is 3 << 16 = 196608: first counting character at 0, last at 3. For k = 0 the
    // value means nothing, and the k > 0 test below keeps it out of use.
    const std::int32_t whole = std::int32_t((std::uint32_t(k - 1) << 16) | 0u);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (k > 0 && keys[i].span == whole && keys[i].key.size() == std::size_t(k))
            exact.emplace(keys[i].key, i);
        else
            wild = true;
    }
    indexed = true;
}

int CRealRegistry::Match(std::string_view code, std::string_view keyArea, std::vector<Target>& out) const
{
    // Reuses the targets already in out (their strings and vectors keep their room): the socket
    // thread matches every record it receives.
    std::size_t used = 0;
    std::lock_guard lock(mu_);
    // The code is compared uncut here, while Register stores at most three characters, so a longer
    // one finds nothing.
    auto c = std::find_if(codes_.begin(), codes_.end(), [&](const CodeEntry& e) { return e.code == code; });
    if (c == codes_.end()) {
        out.clear();
        return -1;
    }
    const int k = std::max(c->keyLength, 0);
    if (std::size_t(k) > keyArea.size()) {
        out.clear();
        return k;  // the record cannot hold the key: no match
    }
    const std::string_view received = keyArea.substr(0, std::size_t(k));
    // Overwrites the next used slot and grows the list only when every slot is taken.
    auto add = [&](const KeyEntry& e) {
        if (used == out.size())
            out.emplace_back();
        Target& t = out[used++];
        t.registeredKey.assign(e.key, 0, std::size_t(k));
        t.windows.clear();
        for (const auto& o : e.owners)
            for (const auto& w : o.windows)
                t.windows.push_back(w.window);
    };
    if (k == 0) {
        if (!c->keys.empty())
            add(c->keys.front());
        out.resize(used);
        return 0;
    }
    if (!c->indexed)
        c->Index();
    if (!c->wild) {
        // Every key counts whole: at most one can match, found without looking at the others.
        if (auto it = c->exact.find(received); it != c->exact.end())
            add(c->keys[it->second]);
        out.resize(used);
        return k;
    }
    // Several patterns can fit one record, and each gives a target of its own, in registration
    // order.
    for (const auto& e : c->keys) {
        if (e.span == -1) {
            add(e);
            continue;
        }
        // For "**AB" this gives 2 and 3, so a received "XYAB" matches on its last two characters.
        const std::size_t first = std::size_t(e.span & 0xFFFF), last = std::size_t(e.span >> 16);
        if (last >= received.size() || last >= e.key.size())
            continue;
        if (received.substr(first, last - first + 1) == std::string_view(e.key).substr(first, last - first + 1))
            add(e);
    }
    // Cuts off targets left from an earlier record, which would otherwise be delivered again.
    out.resize(used);
    return k;
}

}  // namespace vexa
