#pragma once
// What the news panel holds and asks, without its window: the news records in arrival order, the
// address and headers of each page request, which replies count, when to ask for the next page,
// and the texts the panel shows (a record's time, a body as HTML).
//
// Each reload starts a new generation: a reply of an earlier generation (the previous stock's
// news arriving late) is dropped rather than appended. The panel is busy while any request is in
// flight, and asks for the next page only when none is. GUI thread only.
#include <string>
#include <vector>

#include <QString>
#include <QUrl>

#include "common/packet/Packet.h"
#include "platform/net/HttpClient.h"

namespace ovui {

class NewsFeed {
public:
    static constexpr int kPageSize = 100;

    struct Request {
        QUrl url;
        QString headers;  // the extra header lines
        int generation = 0;
    };
    enum class Outcome {
        Stale,   // an earlier generation's reply: dropped
        Failed,  // not a whole 200 reply: nothing changes
        Taken,   // its records (maybe none) appended
    };

    // `server` is the news web server's address ("http://host:port/", any path after it ignored).
    explicit NewsFeed(const QString& server);

    // The GET of one page of `code` ("ALL" for the market; empty counts as "ALL") after the record
    // of `dt` ("N": the newest). reload empties the list first and starts a new generation.
    // Counts the request as in flight until Finish.
    Request Ask(std::u16string code, const std::u16string& dt, bool reload);
    // A reply of the request of `generation`.
    Outcome Finish(int generation, const ovp::HttpResponse& reply);

    bool Busy() const { return inFlight_ > 0; }
    // Whether the end of the list asks for the next page: nothing in flight and a whole number of
    // full pages (a short page was the last).
    bool WantsMore() const;
    // The DT of the last record (what the next page is asked after).
    std::u16string LastDt() const;

    const std::vector<ov::Packet>& Records() const { return records_; }
    int Count() const { return static_cast<int>(records_.size()); }

    // The records of a page text, in order: each "<PKT>" through the next "</PKT>".
    static std::vector<ov::Packet> ParsePage(const std::u16string& text);
    // yyyy.mm.dd hh:mm from the first 12 characters of a DT; a mark past the end of a shorter DT
    // goes at its end.
    static QString FormatDt(const std::u16string& dt);
    // The HTML the body page shows for record `index`: its BDY with '&', '<', '>' as entities and
    // each line break as "<br>"; the no-news table when there is no such record.
    QString BodyHtml(int index) const;
    // The root of the server ("http://host:port"): the Referer the pages are asked with.
    QString Origin() const { return origin_; }

private:
    QString origin_;
    std::vector<ov::Packet> records_;
    int generation_ = 0;
    int inFlight_ = 0;
};

}  // namespace ovui
