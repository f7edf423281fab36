/*
 * Keeps the process-wide table from a handle's serial number to its Window and the owner thread's
 * queue. One shared mutex guards the table and the windows' titles and class names: readers share
 * it, changes take it alone. Adding and removing also write the window's own hwnd_ under that
 * lock, so the field and the table change together.
 */
#include "platform/window/WindowRegistry.h"

#include <mutex>

#include <QString>

#include "platform/window/ThreadQueue.h"

namespace ovp {

namespace {

bool MatchesNoCase(std::string_view wanted, const std::string& have)
{
    if (wanted.empty())
        return true;
    // Settles exact matches without building two QStrings. Different byte lengths do not rule out
    // a match, since upper and lower case of a letter can differ in UTF-8 length.
    if (wanted.size() == have.size() && std::equal(wanted.begin(), wanted.end(), have.begin()))
        return true;
    return QString::fromUtf8(wanted.data(), qsizetype(wanted.size()))
               .compare(QString::fromUtf8(have.data(), qsizetype(have.size())), Qt::CaseInsensitive) == 0;
}

}  // namespace

WindowRegistry& WindowRegistry::instance()
{
    // Never destroyed: threads that end after main() still unregister their windows here.
    static WindowRegistry* registry = new WindowRegistry;
    return *registry;
}

// Takes no lock, so the caller must hold mutex_. The pid is checked because serials count per
// process: serial 7 of another process would otherwise find window 7 of this one.
WindowRegistry::Map::const_iterator WindowRegistry::find(Hwnd hwnd) const
{
    if (!hwnd || hwnd.pid() != detail::CurrentProcessId())
        return map_.end();
    return map_.find(hwnd.serial());
}

Hwnd WindowRegistry::add(Window* window, std::shared_ptr<detail::ThreadQueue> owner, std::string_view title,
                         std::string_view className)
{
    std::unique_lock lock(mutex_);
    // Once the counter has wrapped to 0 it stays there, so later calls fail too.
    if (nextSerial_ == 0)
        return {};  // 2^32 - 1 windows made: no handle is ever reused
    Hwnd hwnd = Hwnd::make(detail::CurrentProcessId(), nextSerial_++);
    map_.emplace(hwnd.serial(), Entry{window, std::move(owner)});
    window->hwnd_ = hwnd;
    window->title_ = title;
    window->className_ = className;
    return hwnd;
}

std::shared_ptr<detail::ThreadQueue> WindowRegistry::remove(Hwnd hwnd)
{
    std::unique_lock lock(mutex_);
    auto it = find(hwnd);
    if (it == map_.end())
        return nullptr;
    // Copied before erase destroys the entry. The caller gets the queue to clean up after the lock
    // is released, or null if the handle was already gone.
    auto owner = it->second.owner;
    it->second.window->hwnd_ = {};
    map_.erase(it);
    return owner;
}

void WindowRegistry::removeAllOf(const detail::ThreadQueue* owner)
{
    std::unique_lock lock(mutex_);
    for (auto it = map_.begin(); it != map_.end();) {
        if (it->second.owner.get() == owner) {
            // With hwnd_ cleared, a later Destroy or destructor of this window returns at once.
            it->second.window->hwnd_ = {};
            it = map_.erase(it);
        } else {
            ++it;
        }
    }
}

bool WindowRegistry::contains(Hwnd hwnd) const
{
    std::shared_lock lock(mutex_);
    return find(hwnd) != map_.end();
}

// Hands the raw pointer only to the matching owner, because another thread could see the window
// destroyed as soon as the lock is released.
Window* WindowRegistry::windowOf(Hwnd hwnd, const detail::ThreadQueue* owner) const
{
    std::shared_lock lock(mutex_);
    auto it = find(hwnd);
    if (it == map_.end() || it->second.owner.get() != owner)
        return nullptr;
    return it->second.window;
}

std::string WindowRegistry::title(const Window& w) const
{
    std::shared_lock lock(mutex_);
    return w.title_;
}

void WindowRegistry::setTitle(Window& w, std::string_view title)
{
    std::unique_lock lock(mutex_);
    w.title_ = title;
}

std::string WindowRegistry::className(const Window& w) const
{
    std::shared_lock lock(mutex_);
    return w.className_;
}

Hwnd WindowRegistry::find(std::string_view className, std::string_view title) const
{
    std::shared_lock lock(mutex_);
    // Serials only grow, so the highest match is the newest window: of matches 3 and 8, 8 wins in
    // whatever order the map yields them. 0 belongs to no window and stands for no match.
    std::uint32_t best = 0;
    for (const auto& [serial, e] : map_) {
        if (serial > best && MatchesNoCase(className, e.window->className_) && MatchesNoCase(title, e.window->title_))
            best = serial;
    }
    return best ? Hwnd::make(detail::CurrentProcessId(), best) : Hwnd{};
}

}  // namespace ovp
