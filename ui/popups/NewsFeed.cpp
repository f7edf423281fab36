/*
 * Builds the page requests of a news list, collects the records of their replies and turns them
 * into display text. Each Ask must be matched by one Finish carrying the generation Ask returned,
 * since the pair keeps the in-flight count that Busy and WantsMore read. The next page is asked
 * with LastDt, so records must stay in arrival order.
 */
#include "ui/popups/NewsFeed.h"

#include "common/packet/PacketTags.h"

namespace ovui {
namespace {

constexpr char16_t kNoNews[] =
    u"<table border=0 width=100% height=100%><tr><td align=center valign=center>해당종목에 대한 뉴스가 "
    u"없습니다.</td></tr></table>";

}  // namespace

NewsFeed::NewsFeed(const QString& server)
{
    const QUrl url(server);
    // The trailing slash goes too, because Ask appends a path that starts with one.
    origin_ = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                  .toString(QUrl::StripTrailingSlash);
}

NewsFeed::Request NewsFeed::Ask(std::u16string code, const std::u16string& dt, bool reload)
{
    // The in-flight count is kept, as replies to older requests still arrive at Finish.
    if (reload) {
        records_.clear();
        ++generation_;
    }
    if (code.empty())
        code = u"ALL";
    // Every value percent-encoded: a typed code or a DT from the server cannot change the query.
    auto value = [](const std::u16string& v) {
        return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdU16String(v)));
    };
    const QUrl url(origin_ + QStringLiteral("/ajax.php?aid=nws-lst&shcode=") + value(code) + QStringLiteral("&dt=") +
                       value(dt),
                   QUrl::StrictMode);
    ++inFlight_;
    return {url, QStringLiteral("Referer: ") + origin_ + QStringLiteral("\r\n"), generation_};
}

NewsFeed::Outcome NewsFeed::Finish(int generation, const ovp::HttpResponse& reply)
{
    // Counted down before the generation check, since a stale reply was counted by Ask as well;
    // otherwise the feed would stay busy.
    if (inFlight_ > 0)
        --inFlight_;
    if (generation != generation_)
        return Outcome::Stale;
    // A negative length means none is known, and then ok alone decides. With a length, 500 of 800
    // bytes is a failure.
    const bool whole = reply.contentLength >= 0 ? reply.received == reply.contentLength : reply.ok;
    if (!reply.ok || reply.status != 200 || !whole)
        return Outcome::Failed;
    for (ov::Packet& p : ParsePage(QString::fromUtf8(reply.body).toStdU16String()))
        records_.push_back(std::move(p));
    return Outcome::Taken;
}

bool NewsFeed::WantsMore() const
{
    // 200 records ask for more, 250 do not.
    return !Busy() && !records_.empty() && records_.size() % kPageSize == 0;
}

std::u16string NewsFeed::LastDt() const
{
    return records_.empty() ? std::u16string() : records_.back().GetTag(ov::tag::DT);
}

std::vector<ov::Packet> NewsFeed::ParsePage(const std::u16string& text)
{
    std::vector<ov::Packet> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = text.find(u"<PKT>", from);
        if (open == std::u16string::npos)
            break;
        const std::size_t close = text.find(u"</PKT>", open);
        // A last record without its closing tag is left out.
        if (close == std::u16string::npos)
            break;
        out.emplace_back(std::u16string_view(text).substr(open, close + 6 - open));
        from = open + 5;
    }
    return out;
}

QString NewsFeed::FormatDt(const std::u16string& dt)
{
    QString s = QString::fromStdU16String(dt.substr(0, 12));
    // The positions include the marks already inserted: after the first the text is yyyy.mmddhhmm,
    // so the second goes at 7, not 6.
    const std::pair<int, char16_t> marks[] = {{4, u'.'}, {7, u'.'}, {10, u' '}, {13, u':'}};
    for (const auto& [at, mark] : marks)
        s.insert(std::min<qsizetype>(at, s.size()), QChar(mark));
    return s;
}

QString NewsFeed::BodyHtml(int index) const
{
    if (index < 0 || index >= Count())
        return QString::fromUtf16(kNoNews);
    QString body =
        QString::fromStdU16String(records_[static_cast<std::size_t>(index)].GetTag(ov::tag::BDY)).toHtmlEscaped();
    // toHtmlEscaped writes quotes as entities too; the body shows them as they are.
    body.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    body.remove(u'\r');
    // The breaks go in after escaping, or they would show as text.
    body.replace(u'\n', QStringLiteral("<br>"));
    return body;
}

}  // namespace ovui
