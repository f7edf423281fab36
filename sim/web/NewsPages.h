// The news list pages of ovsim's web server: "/ajax.php?aid=nws-lst&shcode=<code>&dt=<dt>" answers
// with the newest 100 records of the stock ("ALL": of the whole market) for dt "N", or the 100 that
// follow the record of that DT, newest first, each "<PKT><TIT>..</TIT><DT>yyyymmddhhmm</DT>
// <BDY>..</BDY></PKT>". The records are a fixture made from the stock's code (a count per code,
// a few for any other code) unless a test gives its own. The server records every request with its
// headers, and its fault switches act on these pages too.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class WebServer;

struct NewsRecord {
    std::string title;  // UTF-8
    std::string dt;     // yyyymmddhhmm (or anything a test wants to see drawn)
    std::string body;   // lines separated by "\n"
};

class NewsPages {
public:
    static constexpr int kPageSize = 100;

    // Registers "/ajax.php" on the server; the pages keep answering while both live.
    explicit NewsPages(WebServer& web);

    // The records of `code`, newest first, replacing the fixture's.
    void SetRecords(const std::string& code, std::vector<NewsRecord> records);
    // The fixture's records of a code: 137 for "005930", 250 for "ALL", 3 for another code of six
    // letters or digits, none for anything else.
    static std::vector<NewsRecord> Fixture(const std::string& code);

private:
    struct State {
        std::mutex mutex;
        std::map<std::string, std::vector<NewsRecord>> records;
    };
    std::shared_ptr<State> state_;
};
