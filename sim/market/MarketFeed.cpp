/*
 * Steps the market model, on the caller's thread through Advance or on its own at the configured
 * rate, and passes the results to the listeners. stepLock_ is held from a step to the end of its
 * listener calls, so events arrive in step order. runLock_ guards the stop flag shared by Start,
 * Stop and the Run loop.
 */
#include "sim/market/MarketFeed.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <type_traits>

#include "sim/base/SimOptions.h"

MarketFeed::MarketFeed(MarketConfig config) : model_(config) {}

MarketFeed::~MarketFeed()
{
    Stop();
}

// A listener must not add or remove listeners, advance or place from inside an event: its thread
// already holds stepLock_, which isn't recursive.
int MarketFeed::AddListener(Listener listener)
{
    std::lock_guard lock(stepLock_);
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void MarketFeed::RemoveListener(int id)
{
    std::lock_guard lock(stepLock_);
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

int MarketFeed::Advance(int steps)
{
    std::lock_guard lock(stepLock_);
    const int rate = model_.Config().rate;
    int done = 0;
    for (; done < steps; ++done) {
        MarketEvent trade;
        if (!model_.Step(&trade.quote))
            break;
        // A quote without a stock isn't told, but its step still counts as done.
        if (trade.quote.stock >= 0)
            Tell(trade);
        // The last trade of a market second closes it: the indexes as they stand then.
        if (model_.Steps() % rate == 0) {
            // At rate 100, steps 0 to 99 share a market second, so this runs when the count
            // reaches 100, 200 and so on.
            MarketEvent index;
            index.kind = MarketEvent::Kind::Index;
            index.indexes = model_.Indexes();
            Tell(index);
        }
    }
    return done;
}

void MarketFeed::Tell(const MarketEvent& e)
{
    for (const auto& [id, l] : listeners_)
        l(e);
}

bool MarketFeed::Place(const std::string& code, int price, int ask, int bid, int askQty, int bidQty)
{
    // Under the stepping lock: the listeners see the scripted trade between two of the walk's.
    std::lock_guard lock(stepLock_);
    MarketEvent trade;
    if (!model_.Place(model_.Find(code), price, ask, bid, askQty, bidQty, &trade.quote))
        return false;
    Tell(trade);
    return true;
}

void MarketFeed::Hold(const std::string& code, bool held)
{
    model_.Hold(model_.Find(code), held);
}

void MarketFeed::Start()
{
    std::lock_guard lock(runLock_);
    // A thread that ended by itself at the close is still joinable, so a new start needs Stop
    // first.
    if (thread_.joinable())
        return;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

void MarketFeed::Stop()
{
    {
        std::lock_guard lock(runLock_);
        stop_ = true;
    }
    wake_.notify_all();
    // Joined without runLock_, which Run needs to wake up. When a listener calls Stop on the
    // feed's own thread, which can't join itself, the loop ends after the current batch.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void MarketFeed::Run()
{
    using Clock = std::chrono::steady_clock;
    const int rate = model_.Config().rate;
    const auto start = Clock::now();
    std::int64_t due = 0;  // steps that should have run by now
    for (;;) {
        const auto now = Clock::now();
        const std::int64_t elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(now - start).count();
        // Reckoned from the start, not from the last sleep, so late wakes don't add up: at rate
        // 100, 250 ms give 25 steps.
        due = elapsedUs * rate / 1000000;
        const std::int64_t behind = due - model_.Steps();
        // A long lag is worked off in batches of at most 10000 steps, with the stop flag looked at
        // in between.
        if (behind > 0 && Advance(int(std::min<std::int64_t>(behind, 10000))) == 0)
            return;  // the day has closed
        std::unique_lock lock(runLock_);
        // Wake for the next step, at least every 10 ms when the rate is high.
        const auto next = start + std::chrono::microseconds((model_.Steps() + 1) * 1000000 / rate);
        wake_.wait_until(lock, std::min(next, Clock::now() + std::chrono::milliseconds(10)), [this] { return stop_; });
        if (stop_)
            return;
    }
}

std::optional<MarketConfig> MarketFeed::ConfigFrom(SimOptions& options, std::string& error)
{
    MarketConfig c;
    bool wanted = false;
    auto number = [&](const char* name, long min, long max, auto& into) {
        const auto text = options.Get(name);
        if (!text)
            return;
        wanted = true;
        char* end = nullptr;
        const long long v = std::strtoll(text->c_str(), &end, 10);
        // The end test catches text after the number, as in 12x; a number too large for long long
        // saturates and fails the range test.
        if (text->empty() || *end || v < min || v > max) {
            error =
                std::string("--") + name + " needs a number from " + std::to_string(min) + " to " + std::to_string(max);
            return;
        }
        into = static_cast<std::remove_reference_t<decltype(into)>>(v);
    };
    number("market-seed", 0, 2147483647L, c.seed);
    number("market-rate", 1, 100000, c.rate);
    number("market-stocks", 1, 9000, c.stocks);
    number("market-start", 0, 235959, c.startTime);
    // The range alone would let 126000 pass, with a minute of 60.
    if (error.empty() && (c.startTime % 100 > 59 || c.startTime / 100 % 100 > 59))
        error = "--market-start needs a time HHMMSS";
    if (!wanted)
        return std::nullopt;
    return c;
}
