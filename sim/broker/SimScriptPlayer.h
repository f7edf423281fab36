// ovsim's broker playing a day from a file, on a thread of its own, through the order desk: the
// script's quotes are trades the desk makes (of the market when the desk trades on one), its fills
// the desk's, its holdings the account's. A file holds:
//   hold <code> <qty> <base price> [loan=YYYYMMDD] [credit=CC]  (at once, on the first pass only;
//        a loan date makes it a credit holding, of credit code "03" unless given)
//   <ms after start> quote <code> <price> [open=N] [ask=N] [bid=N] [askqty=N] [bidqty=N] [feed=S3_|K3_]
//        (the book it leaves: one level a side, 10,000 shares each unless given)
//   <ms after start> fill          (every order not yet filled)
//   <ms after start> repeat        (the whole file again, from then on)
//   <ms after start> end           (nothing but the pass's end: its stocks go back to the market)
//   watch <code>   (the start is the moment a client registers a real-time feed of the stock: the
//        engine has logged in and watches it; without it the script starts when played)
// On a market a scripted quote is a trade of that market, which moves the one price the relay, the
// broker's feed and the desk share; the stocks a script's quotes move are out of the market's walk
// from the pass's start to its last line or "end" (for good while it repeats).
// Lines starting with '#' are comments. A pace of N plays the timed lines N times faster (every time
// divided by N), so a test walks a scripted day in a fraction of the time a person watches it.
// Every member may be called on any thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/broker/SimOrderDesk.h"
#include "sim/broker/SimTimer.h"

class BrokerFeed;

class SimScriptPlayer {
public:
    // Plays on `desk`; `feeds` tells when the stock a script waits for is watched. Both outlive it.
    // `pace` (1 or more) divides the times of the timed lines.
    SimScriptPlayer(SimOrderDesk& desk, const BrokerFeed& feeds, int pace = 1) : desk_(desk), feeds_(feeds), pace_(pace)
    {}

    // Plays a script file; false when it cannot be read. A repeat plays it again without its
    // "hold" lines: the positions carry on.
    bool Play(const std::filesystem::path& script, bool withPositions = true);
    // True once a played script has run its last line.
    bool Played() const { return played_; }

    // One script line into a quote; false when it is not a quote line.
    static bool ParseQuote(const std::string& line, SimOrderDesk::Quote& q, int& atMs);

private:
    // One pass of a script file: its timed lines, the stocks its quotes move, whether it repeats,
    // and the stock whose watching starts it ("watch CODE"; empty: at once).
    struct Pass {
        std::filesystem::path file;
        std::vector<std::pair<int, std::function<void()>>> steps;
        std::set<std::string> moved;
        std::string watch;
        bool repeats = false;
    };
    // The pass's lines from now on.
    void Start(Pass pass);
    // Starts the pass once a client registers a real-time feed of its stock; asks again shortly.
    void WaitForWatch(const Pass& pass);

    SimOrderDesk& desk_;
    const BrokerFeed& feeds_;
    const int pace_;
    std::atomic<bool> played_{false};
    SimTimer timer_;  // last: it stops first, while what its work uses is still there
};
