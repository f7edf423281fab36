#pragma once
// The keys of a pane's records that changed since the pane last took them: the balance pane's
// (from the engine link's thread: a quote of a holding comes hundreds of times a second) and the
// stock list's stocks (from the hub's thread: a quote or strip of a shown stock, a thousand a
// second under a fast market). The pane is told once, by a post, and takes every key waiting at
// its next frame (the stock list at its next 50 ms fold), so a burst of changes wakes the GUI thread once a frame, not
// once a change, and a key changed twice within a frame is redrawn once, from its record's last value. Any thread.
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovui {

class ChangedRecords {
public:
    struct Key {
        int kind;  // 1002 a sell rule's prices, 2002 a quote, 3024 a stock's strip
        std::u16string key;
    };

    // True for the first key since the last Take: the pane must be told.
    bool Add(int kind, std::u16string_view key)
    {
        std::lock_guard l(lock_);
        for (const Key& k : keys_)
            if (k.kind == kind && k.key == key)
                return false;
        keys_.push_back(Key{kind, std::u16string(key)});
        return !std::exchange(told_, true);
    }

    // Adds the key and, for the first since the last Take, tells the pane by `tell` (a post,
    // true when it went). A post that fails (no pane, or one going) leaves nothing waiting for
    // no one: else the keys would stay marked as told and the next pane never be told.
    template <class Tell>
    void AddAndTell(int kind, std::u16string_view key, Tell&& tell)
    {
        if (Add(kind, key) && !tell())
            Take();
    }

    std::vector<Key> Take()
    {
        std::lock_guard l(lock_);
        told_ = false;
        return std::exchange(keys_, {});
    }

private:
    std::mutex lock_;
    std::vector<Key> keys_;
    bool told_ = false;
};

}  // namespace ovui
