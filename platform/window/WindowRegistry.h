#pragma once
// Internal to the window layer: the process-wide table from handle to window and owner queue,
// with the titles and class names that FindWindow matches. Lookups take a shared lock, changes an
// exclusive one; a Window pointer taken from here is used only on its owner thread, the only
// thread that may destroy it.
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/window/Window.h"

namespace ovp {

namespace detail {
class ThreadQueue;
}

class WindowRegistry {
public:
    struct Entry {
        Window* window;
        std::shared_ptr<detail::ThreadQueue> owner;
    };

    static WindowRegistry& instance();

    // Gives the window a new handle owned by the queue's thread (and sets window->hwnd_).
    Hwnd add(Window* window, std::shared_ptr<detail::ThreadQueue> owner, std::string_view title,
             std::string_view className);
    // Forgets the handle (clearing the window's hwnd_); returns the owner queue, null if unknown.
    std::shared_ptr<detail::ThreadQueue> remove(Hwnd hwnd);
    // Forgets every window of a queue whose thread ends.
    void removeAllOf(const detail::ThreadQueue* owner);

    bool contains(Hwnd hwnd) const;
    // Calls fn(entry) under the shared lock and returns its result; false when the handle is not
    // a live window of this process. Holding the lock keeps the window from being forgotten, so
    // nothing is queued for a window after remove() has returned.
    template <class Fn>
    bool withEntry(Hwnd hwnd, Fn&& fn) const
    {
        std::shared_lock lock(mutex_);
        auto it = find(hwnd);
        if (it == map_.end())
            return false;
        return fn(it->second);
    }
    // The window, when it is live and owned by the queue's thread; else null.
    Window* windowOf(Hwnd hwnd, const detail::ThreadQueue* owner) const;

    std::string title(const Window& w) const;
    void setTitle(Window& w, std::string_view title);
    std::string className(const Window& w) const;
    Hwnd find(std::string_view className, std::string_view title) const;

    static LRESULT call(Window* w, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        return w->WindowProc(msg, wParam, lParam);
    }

private:
    using Map = std::unordered_map<std::uint32_t, Entry>;
    Map::const_iterator find(Hwnd hwnd) const;

    mutable std::shared_mutex mutex_;
    Map map_;
    std::uint32_t nextSerial_ = 1;  // never reused, so a stale handle stays invalid
};

}  // namespace ovp
