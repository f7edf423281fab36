#pragma once
// The replay player's loader: downloads one day's replay page from the replay-data server and
// shows the progress ("DATA 다운로드중" with the share received when the page's size is known, then
// "DATA 분석중" while the player parses). Each request gets a tag; a newer request supersedes a
// running one, which is cancelled and whose completion is then ignored, so an older stock's day
// never reaches the player under a newer stock. The page is held to the replay day's cap and
// time-outs. A failed download (no answer in time, too large, another status, a short body) is
// logged and told in the loader's box, which stays until the next request or a click, and leaves
// the loader idle for the next request. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>

#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "common/packet/Packet.h"

namespace ovp {
class HttpClient;
}

namespace ovui::training {

class CPlayLoadWnd final : public QWidget {
public:
    enum State { kIdle = 0, kDownloading = 1, kParsing = 2 };

    explicit CPlayLoadWnd(QWidget* parent = nullptr);
    ~CPlayLoadWnd() override;

    // The replay-data server, "http://host:port".
    void SetServer(const QString& origin) { origin_ = origin; }
    // Starts the download of the day that `request` names (SHCODE, MARKET, YMD); returns its tag.
    std::uint64_t RequestDay(const ov::Packet& request);
    // The page of the current request, converted from UTF-8; the loader shows "분석중" meanwhile.
    std::function<void(std::uint64_t tag, std::u16string page)> onDayData;
    // The player has the day: hide and go idle.
    void Done(std::uint64_t tag);
    State CurrentState() const { return state_; }
    std::uint64_t CurrentTag() const { return tag_; }
    // Completions that arrived after a newer request and were dropped.
    int Superseded() const { return superseded_; }
    // What the box says about the last failed download ("" : none).
    const QString& Failure() const { return failure_; }

    // The page's address; every query value is percent-encoded.
    static QUrl DayUrl(const QString& origin, std::u16string_view code, std::u16string_view market,
                       std::u16string_view ymd);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void Fail(std::uint64_t tag, const QString& why);

    ovp::HttpClient* http_;
    QString origin_;
    State state_ = kIdle;
    std::uint64_t tag_ = 0;
    std::uint64_t request_ = 0;  // the client's number of the running request
    qint64 received_ = 0, total_ = -1;
    QString failure_;
    int beats_ = 0;
    int superseded_ = 0;
    QTimer beat_;
};

}  // namespace ovui::training
