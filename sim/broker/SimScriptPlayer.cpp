/*
 * Reads a script file into a pass of timed steps and plays it through the order desk on the
 * timer's thread. Play acts on positions while reading, collects the other lines as closures and
 * hands the pass to Start, or to WaitForWatch when a stock must be registered first. Start queues
 * every step against one common start time, then a closing step that gives the stocks back and
 * sets the played flag.
 */
#include "sim/broker/SimScriptPlayer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sim/base/BrokerFeed.h"
#include "sim/market/MarketFeed.h"

bool SimScriptPlayer::ParseQuote(const std::string& line, SimOrderDesk::Quote& q, int& atMs)
{
    std::istringstream in(line);
    std::string verb;
    if (!(in >> atMs >> verb >> q.code >> q.price) || verb != "quote")
        return false;
    // Words without '=' and unknown keys are skipped, and a value that is not a number reads as 0.
    for (std::string opt; in >> opt;) {
        const auto eq = opt.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string k = opt.substr(0, eq), v = opt.substr(eq + 1);
        if (k == "open")
            q.open = std::atoi(v.c_str());
        else if (k == "ask")
            q.ask = std::atoi(v.c_str());
        else if (k == "bid")
            q.bid = std::atoi(v.c_str());
        else if (k == "askqty")
            q.askQty = std::atoll(v.c_str());
        else if (k == "bidqty")
            q.bidQty = std::atoll(v.c_str());
        else if (k == "feed")
            q.feed = v;
    }
    return q.code.size() == 6 && q.price > 0;
}

bool SimScriptPlayer::Play(const std::filesystem::path& file, bool withPositions)
{
    std::ifstream in(file);
    if (!in)
        return false;
    Pass pass;
    pass.file = file;
    for (std::string line; std::getline(in, line);) {
        // A file with Windows line ends leaves a '\r' that would otherwise stick to the last word.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        SimOrderDesk::Quote q;
        int at = 0;
        std::istringstream words(line);
        std::string verb;
        // On "hold" and "watch" lines the number fails to read and the verb stays empty, so those
        // two are recognised by how the line begins.
        words >> at >> verb;
        if (line.rfind("hold ", 0) == 0) {
            std::istringstream h(line.substr(5));
            std::string code, option;
            std::int64_t qty = 0;
            int base = 0;
            if (withPositions && h >> code >> qty >> base) {
                int loanDate = 0;
                std::string credit;
                while (h >> option) {
                    if (option.rfind("loan=", 0) == 0)
                        loanDate = std::atoi(option.c_str() + 5);
                    else if (option.rfind("credit=", 0) == 0)
                        credit = option.substr(7);
                }
                desk_.Hold(code, qty, base, loanDate, credit);
            }
            continue;
        }
        if (line.rfind("watch ", 0) == 0) {
            std::istringstream w(line.substr(6));
            w >> pass.watch;
            continue;
        }
        if (ParseQuote(line, q, at)) {
            pass.steps.emplace_back(at, [this, q] { desk_.SendQuote(q); });
            pass.moved.insert(q.code);
        } else if (verb == "fill") {
            pass.steps.emplace_back(at, [this] { desk_.FillAll(); });
        } else if (verb == "end") {
            pass.steps.emplace_back(at, [] {});  // the pass lasts until then
        } else if (verb == "repeat") {
            // The file is read again when this step runs, so edits made meanwhile take effect, and
            // the new pass counts its times from its own start.
            pass.steps.emplace_back(at, [this, file] { Play(file, false); });
            pass.repeats = true;
        }
    }
    if (pass.watch.empty())
        Start(std::move(pass));
    else
        timer_.After(std::chrono::milliseconds(0), [this, pass = std::move(pass)] { WaitForWatch(pass); });
    return true;
}

void SimScriptPlayer::WaitForWatch(const Pass& pass)
{
    bool watched = false;
    for (const auto& [feed, key] : feeds_.Registered())
        watched = watched || key == pass.watch;
    // Asking again through the timer, not sleeping here, leaves its thread free for other queued
    // work.
    if (watched)
        Start(pass);
    else
        timer_.After(std::chrono::milliseconds(100), [this, pass] { WaitForWatch(pass); });
}

void SimScriptPlayer::Start(Pass pass)
{
    const auto start = SimTimer::Clock::now();
    auto last = start;
    // The stocks the script moves are its own while it plays: the market's walk leaves them.
    MarketFeed* market = desk_.Market();
    if (market)
        for (const std::string& code : pass.moved)
            market->Hold(code, true);
    for (auto& [at, work] : pass.steps) {
        // The division comes first and drops fractions: 1000 ms at pace 3 is due 333 ms after the
        // start.
        const auto when = start + std::chrono::milliseconds(at) / pace_;
        timer_.At(when, std::move(work));
        // Lines need not be in time order, so the latest due time is tracked, not the last one
        // read.
        last = std::max(last, when);
    }
    // Queued after the steps, this runs behind a step due at the same moment. A repeating pass
    // does not release its stocks, because the replay may already hold them.
    timer_.At(last, [this, market, moved = pass.moved, release = !pass.repeats] {
        if (market && release)
            for (const std::string& code : moved)
                market->Hold(code, false);
        played_ = true;
    });
}
