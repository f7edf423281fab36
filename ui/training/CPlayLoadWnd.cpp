/*
 * Loads a replay day's page over HTTP, one request at a time, and paints its progress in a small
 * box. RequestDay numbers each request, and the callbacks it hands to the client compare that
 * number with the latest, so late answers drop out. A good page moves the state from downloading
 * to parsing and goes out through onDayData; the owner must then call Done with the same tag to
 * hide the box. A bad one ends in Fail.
 */
#include "ui/training/CPlayLoadWnd.h"

#include <QPainter>

#include <QUrlQuery>
#include <algorithm>

#include "common/packet/PacketTags.h"
#include "common/ui/MarketColors.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/text/QtText.h"

namespace ovui::training {

namespace {
constexpr ovp::log::Source kLog{"OV2"};
}

CPlayLoadWnd::CPlayLoadWnd(QWidget* parent) : QWidget(parent), http_(new ovp::HttpClient(this))
{
    resize(200, 50);
    setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    hide();
    beat_.setInterval(100);
    connect(&beat_, &QTimer::timeout, this, [this] {
        ++beats_;
        // The beat ends itself on the first tick after the box is hidden, so Done and a click need
        // not stop it.
        if (isVisible()) {
            update();
            return;
        }
        beat_.stop();
        beats_ = 0;
    });
}

CPlayLoadWnd::~CPlayLoadWnd() = default;

QUrl CPlayLoadWnd::DayUrl(const QString& origin, std::u16string_view code, std::u16string_view market,
                          std::u16string_view ymd)
{
    QUrl url(origin + QStringLiteral("/hoga_data.aspx"));
    // Each value encoded on its own: a code or day from a peer cannot add or change a key.
    auto enc = [](std::u16string_view v) { return QString::fromLatin1(QUrl::toPercentEncoding(ovp::ToQString(v))); };
    url.setQuery(QStringLiteral("shcode=%1&market=%2&ymd=%3&htime=080000").arg(enc(code), enc(market), enc(ymd)),
                 QUrl::StrictMode);
    return url;
}

std::uint64_t CPlayLoadWnd::RequestDay(const ov::Packet& request)
{
    // Raised before the cancel, so the old request's completion already finds a newer tag, even if
    // cancel were to run it at once.
    const std::uint64_t tag = ++tag_;
    // The running page is no longer wanted: stopped (its completion now counts as superseded),
    // so two pages are never held at once.
    if (state_ == kDownloading)
        http_->cancel(request_);
    // An owner of 1000 x 600 puts the 200 x 50 box at (400, 275).
    if (QWidget* owner = parentWidget())
        move((owner->width() - width()) / 2, (owner->height() - height()) / 2);
    failure_.clear();
    received_ = 0;
    total_ = -1;
    show();
    raise();
    state_ = kDownloading;
    beats_ = 0;
    beat_.start();
    update();
    const QUrl url =
        DayUrl(origin_, request.GetTag(ov::tag::SHCODE), request.GetTag(ov::tag::MARKET), request.GetTag(ov::tag::YMD));
    request_ = http_->get(
        url, QString(),
        [this, tag](ovp::HttpResponse r) {
            if (tag != tag_) {
                ++superseded_;  // a newer request superseded this one
                kLog.info("replay day %llu superseded", static_cast<unsigned long long>(tag));
                return;
            }
            // A negative contentLength is taken as unknown and lets any size pass; otherwise the
            // received count must match it exactly. The status is checked apart, since an ok
            // answer can still carry an error page.
            const bool whole = r.ok && (r.contentLength < 0 || r.received == r.contentLength);
            if (!whole || r.status != 200) {
                Fail(
                    tag,
                    r.ok
                        ? QStringLiteral("status %1, %2 of %3 bytes").arg(r.status).arg(r.received).arg(r.contentLength)
                        : r.error);
                return;
            }
            // Set before onDayData, since its handler may call Done at once; set afterwards, it
            // would overwrite kIdle.
            state_ = kParsing;
            update();
            if (onDayData)
                onDayData(tag, QString::fromUtf8(r.body).toStdU16String());
        },
        {}, ovp::LimitsFor(ovp::DownloadKind::ReplayDay),
        [this, tag](qint64 received, qint64 total) {
            if (tag != tag_)
                return;
            received_ = received;
            total_ = total;
        });
    return tag;
}

void CPlayLoadWnd::Fail(std::uint64_t tag, const QString& why)
{
    kLog.warn("replay day %llu not loaded: %s", static_cast<unsigned long long>(tag), why.toUtf8().constData());
    if (tag != tag_)
        return;
    state_ = kIdle;
    beat_.stop();
    // Said in the box, which stays over the empty book until the next request or a click.
    failure_ = QStringLiteral("DATA 다운로드 실패: 잠시 후 다시 시도해 주십시오.");
    show();
    raise();
    update();
}

void CPlayLoadWnd::Done(std::uint64_t tag)
{
    // Done for an older tag must not hide the box of the request now running.
    if (tag != tag_)
        return;
    state_ = kIdle;
    hide();
}

void CPlayLoadWnd::mousePressEvent(QMouseEvent*)
{
    if (!failure_.isEmpty()) {
        failure_.clear();
        hide();
    }
}

void CPlayLoadWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, QColor(216, 216, 216));
    p.setPen(QColor(60, 60, 60));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (!failure_.isEmpty()) {
        p.setPen(QColor(207, 0, 0));
        p.drawText(r.adjusted(8, 4, -8, -4), Qt::AlignCenter | Qt::TextWordWrap, failure_);
        return;
    }
    p.setPen(QColor(50, 50, 50));
    p.drawText(QRect(10, 10, r.width() - 20, 20), Qt::AlignLeft | Qt::AlignVCenter,
               state_ == kParsing ? QStringLiteral("DATA 분석중...........")
                                  : QStringLiteral("DATA 다운로드중.........."));
    const QRect row = r.adjusted(10, 30, -10, -10);
    // In the 200-pixel box the row is 180 wide, so a cell is 18: 16 filled and a gap of 2.
    const int cell = row.width() / 10;
    // The share received when the page's size is known, else a beat that shows it is alive.
    const int lit =
        total_ > 0 && state_ == kDownloading ? int(std::min<qint64>(10, received_ * 10 / total_)) : beats_ % 10;
    // With 450,000 of 1,000,000 bytes received, lit is 4; the cap of 10 covers more bytes than
    // announced. Without a size, or while parsing, the beat counter lights 0 to 9 cells in turn.
    for (int i = 0; i < 10; ++i) {
        const QRect c(row.left() + i * cell, row.top(), cell - 2, row.height());
        p.fillRect(c, i < lit ? ov::colors::kFall : QColor(240, 240, 240));
    }
}

}  // namespace ovui::training
