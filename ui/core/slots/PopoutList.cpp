/*
 * Keeps the registered pop-out windows in a state block that the list owns and registrations only
 * watch, so either may end first. Readers work on copies taken under the lock, whose shared
 * pointers keep an entry valid after its window leaves the list.
 */
#include "ui/core/slots/PopoutList.h"

#include <algorithm>

#include "platform/window/Window.h"

namespace ovui {

struct PopoutList::State {
    std::mutex lock;
    std::vector<std::shared_ptr<Popout>> entries;
};

void Popout::SetCode(std::u16string code)
{
    std::lock_guard l(codeLock_);
    code_ = std::move(code);
}

std::u16string Popout::Code() const
{
    std::lock_guard l(codeLock_);
    return code_;
}

PopoutList::PopoutList() : state_(std::make_shared<State>()) {}

PopoutList::~PopoutList() = default;

PopoutList::Registration::Registration(PopoutList& list, std::shared_ptr<Popout> entry)
    : list_(list.state_), entry_(std::move(entry))
{
    std::lock_guard l(list.state_->lock);
    list.state_->entries.push_back(entry_);
}

PopoutList::Registration::~Registration()
{
    // Once the list is gone the weak pointer yields null and nothing is done. After TakeAll the
    // erase simply finds no match.
    if (auto state = list_.lock()) {
        std::lock_guard l(state->lock);
        std::erase(state->entries, entry_);
    }
}

std::vector<std::shared_ptr<const Popout>> PopoutList::Snapshot() const
{
    std::vector<std::shared_ptr<const Popout>> copy;
    {
        std::lock_guard l(state_->lock);
        copy.assign(state_->entries.begin(), state_->entries.end());
    }
    // The windows are asked outside the lock.
    std::erase_if(copy, [](const auto& p) { return !ovp::IsWindow(p->Window()); });
    return copy;
}

std::shared_ptr<const Popout> PopoutList::FindChart(int chartId) const
{
    // Searches a copy in registration order, so the earliest chart wins if two share an id.
    for (auto& p : Snapshot())
        if (p->IsChart() && p->ChartId() == chartId)
            return p;
    return nullptr;
}

int PopoutList::NextChartId()
{
    // The atomic increment returns the old value, so concurrent callers get different ids.
    return nextChartId_++;
}

std::vector<std::shared_ptr<const Popout>> PopoutList::TakeAll()
{
    std::lock_guard l(state_->lock);
    std::vector<std::shared_ptr<const Popout>> all(state_->entries.begin(), state_->entries.end());
    state_->entries.clear();
    return all;
}

}  // namespace ovui
