/*
 * Serves a paged list of news records for a code, newest first. A request takes the records given
 * through SetRecords or, failing those, a generated fixture, and Page cuts out the part that
 * follows the DT given. The route holds the state shared with SetRecords, whose mutex guards the
 * map between the server and the caller.
 */
#include "sim/web/NewsPages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "sim/web/WebServer.h"

namespace {

bool IsCode(const std::string& code)
{
    return code.size() == 6 &&
           std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

// One minute apart, going back from 2026-12-15 15:30 across the hours of the day before.
std::string DtOf(int index)
{
    // Index 0 is 202612151530, 599 is 05:31 that day and 600 is 15:30 on the 14th. The fixed width
    // lets Page compare these times as plain strings.
    const int day = 15 - index / 600, minute = 930 - index % 600;
    char dt[40];  // room for any int in each field, though the fixtures' stay two digits
    std::snprintf(dt, sizeof dt, "202612%02d%02d%02d", day, minute / 60, minute % 60);
    return dt;
}

std::string Page(const std::vector<NewsRecord>& records, const std::string& dt)
{
    std::size_t first = 0;
    if (dt != "N") {
        // The records after the one of that DT (newest first, so the older ones).
        first = records.size();
        // For 005930 the first page ends with record 99, at 13:51. Asked with that DT, the search
        // stops at record 100, 13:50, and 37 records remain. If nothing is older, first stays at
        // the end and the page is empty.
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].dt < dt) {
                first = i;
                break;
            }
    }
    std::string body;
    const std::size_t last = std::min(records.size(), first + NewsPages::kPageSize);
    for (std::size_t i = first; i < last; ++i)
        body += "<PKT><TIT>" + records[i].title + "</TIT><DT>" + records[i].dt + "</DT><BDY>" + records[i].body +
                "</BDY></PKT>\n";
    return body;
}

}  // namespace

NewsPages::NewsPages(WebServer& web) : state_(std::make_shared<State>())
{
    web.AddRoute("/ajax.php", [state = state_](const WebServer::Request& r) {
        WebServer::Reply reply;
        if (r.Query("aid") != "nws-lst") {
            reply.status = 404;
            return reply;
        }
        const std::string code = r.Query("shcode"), dt = r.Query("dt");
        std::vector<NewsRecord> records;
        {
            std::lock_guard lock(state->mutex);
            auto it = state->records.find(code);
            // Copies the records, so the page is put together after the lock is released. An empty
            // list that was set counts as set and does not bring back the fixture.
            records = it != state->records.end() ? it->second : Fixture(code);
        }
        reply.contentType = "text/html; charset=utf-8";
        reply.body = Page(records, dt.empty() ? "N" : dt);
        return reply;
    });
}

void NewsPages::SetRecords(const std::string& code, std::vector<NewsRecord> records)
{
    std::lock_guard lock(state_->mutex);
    state_->records[code] = std::move(records);
}

std::vector<NewsRecord> NewsPages::Fixture(const std::string& code)
{
    const int count = code == "005930" ? 137 : code == "ALL" ? 250 : IsCode(code) ? 3 : 0;
    std::vector<NewsRecord> out;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string subject = code == "ALL" ? "시장" : code;
        out.push_back({subject + " 소식 " + n + ": 거래량 10% 증가", DtOf(i),
                       subject + " 관련 " + n +
                           "번째 기사입니다.\n오늘 거래량이 전일보다 10% 늘었고, 장 마감까지 "
                           "매수세가 이어졌습니다."});
    }
    return out;
}
