// Drives the simulated market: steps the one model that the relay server and the broker pair both
// read, and tells every listener of each trade and, at each new second of market time, of the
// indexes. Listeners are added before the first step; they run on the stepping thread (the
// feed's own thread after Start, the caller's in Advance) one event at a time, outside the
// model's lock. Stepping at the configured rate in wall time is the only timed part.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/market/MarketModel.h"

class SimOptions;

struct MarketEvent {
    enum class Kind { Trade, Index } kind = Kind::Trade;
    MarketQuote quote;                      // Trade
    std::vector<MarketIndexValue> indexes;  // Index
};

class MarketFeed {
public:
    using Listener = std::function<void(const MarketEvent&)>;

    explicit MarketFeed(MarketConfig config);
    ~MarketFeed();

    MarketModel& Model() { return model_; }
    const MarketModel& Model() const { return model_; }
    // Returns an id for RemoveListener.
    int AddListener(Listener listener);
    // After it returns the listener runs no more (it waits for a step in progress).
    void RemoveListener(int id);

    // Runs up to `steps` trades now on the calling thread; returns how many ran (fewer after
    // the close).
    int Advance(int steps);
    // A scripted trade of `code` (MarketModel::Place), told to every listener as the walk's trades
    // are, on the calling thread; false when the model took none.
    bool Place(const std::string& code, int price, int ask, int bid, int askQty, int bidQty);
    // Holds the stock out of the walk (MarketModel::Hold) or lets it go again.
    void Hold(const std::string& code, bool held);

    // Steps `rate` trades a second on a thread of its own until Stop or destruction.
    void Start();
    void Stop();

    // The market options of ovsim's command line: --market-seed N, --market-rate N (trades a
    // second), --market-stocks N, --market-start HHMMSS. Nothing when none is given; `error` is
    // set when one is malformed.
    static std::optional<MarketConfig> ConfigFrom(SimOptions& options, std::string& error);

private:
    void Run();
    void Tell(const MarketEvent& e);

    MarketModel model_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
    std::mutex stepLock_;  // one stepping thread at a time, so listeners see the steps in order
    std::mutex runLock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};
