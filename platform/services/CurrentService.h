#pragma once
// The one place where a platform service (dialogs, tray, sounds, URL opening, secrets, system
// information, ...) is chosen: the real implementation, made on first use, unless a test has set
// a double. Any thread may read; a test sets and clears its double while no other thread uses
// the service. The double is borrowed: the test keeps it alive while it is set.
#include <atomic>

namespace ovp {

template <class Interface>
class CurrentService {
public:
    using MakeReal = Interface& (*)();
    constexpr explicit CurrentService(MakeReal real) : real_(real) {}

    Interface& get() const
    {
        if (Interface* t = test_.load(std::memory_order_acquire))
            return *t;
        return real_();
    }
    // nullptr goes back to the real implementation.
    void setForTesting(Interface* service) { test_.store(service, std::memory_order_release); }

private:
    MakeReal real_;
    std::atomic<Interface*> test_{nullptr};
};

// The real implementation `Real` of `Interface`, made on first use (a function-local static, so
// its construction is thread-safe): CurrentService<I> current(&RealService<I, Impl>);
template <class Interface, class Real>
Interface& RealService()
{
    static Real real;
    return real;
}

}  // namespace ovp
