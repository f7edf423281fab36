// Texts drawn from the cache of laid-out texts stand where QPainter::drawText puts them: each
// alignment, a text too wide for its box clipped to it, an elided text within its box, and a text
// that changes drawn as it now reads (not as it was laid out before). Figures put together from
// kept glyphs draw the very pixels of the same figures laid out as a whole, and a font's first
// texts of figures, laid out until its figures are checked, draw those pixels too. A line cut to a
// width without laying it out when it plainly fits reads as QFontMetrics::elidedText cuts it.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <functional>

#include <gtest/gtest.h>

#include "common/ui/ElideText.h"
#include "common/ui/TextCache.h"
#include "platform/fonts/FontSubstitutes.h"

namespace {

// The box of the dark pixels of an image (the ink); null when there is none.
QRect Ink(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                box |= QRect(x, y, 1, 1);
    return box;
}

QImage Drawn(const std::function<void(QPainter&)>& draw)
{
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(ovp::MakeFont(QStringLiteral("돋움"), 9));
    p.setPen(Qt::black);
    draw(p);
    return image;
}

void ExpectNear(const QRect& a, const QRect& b)
{
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    EXPECT_LE(std::abs(a.left() - b.left()), 1) << a.left() << " vs " << b.left();
    EXPECT_LE(std::abs(a.right() - b.right()), 1) << a.right() << " vs " << b.right();
    EXPECT_LE(std::abs(a.top() - b.top()), 1) << a.top() << " vs " << b.top();
    EXPECT_LE(std::abs(a.bottom() - b.bottom()), 1) << a.bottom() << " vs " << b.bottom();
}

TEST(TextCache, StandsWhereDrawTextPutsIt)
{
    const QRect box(20, 5, 150, 24);
    const struct {
        int flags;
        QString text;
    } cases[] = {
        {Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("삼성전자 71,200")},
        {Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("1,234,500")},
        {Qt::AlignCenter, QStringLiteral("▲ 800 +1.14%")},
        {Qt::AlignRight | Qt::AlignTop, QStringLiteral("09:30:15")},
        {Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("매도잔량")},
    };
    ov::TextCache cache;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QImage plain = Drawn([&](QPainter& p) { p.drawText(box, c.flags | Qt::TextSingleLine, c.text); });
        // Twice: laid out, then drawn again from the cache.
        for (int round = 0; round < 2; ++round)
            ExpectNear(Ink(Drawn([&](QPainter& p) { cache.Draw(p, box, c.flags | Qt::TextSingleLine, c.text); })),
                       Ink(plain));
    }
}

TEST(TextCache, ClipsWhatDoesNotFitAndElidesToTheBox)
{
    const QString longText = QStringLiteral("셀트리온헬스케어 251,500 ▼ 3,500 -1.37%");
    const QRect narrow(20, 5, 60, 24);
    ov::TextCache cache;
    const QRect clipped = Ink(Drawn(
        [&](QPainter& p) { cache.Draw(p, narrow, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, longText); }));
    ASSERT_FALSE(clipped.isNull());
    EXPECT_TRUE(narrow.contains(clipped)) << clipped.right();
    const QImage plain = Drawn([&](QPainter& p) {
        p.drawText(narrow, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(longText, Qt::ElideRight, narrow.width()));
    });
    const QRect elided = Ink(Drawn([&](QPainter& p) {
        cache.DrawElided(p, narrow, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, longText);
    }));
    EXPECT_TRUE(narrow.contains(elided));
    ExpectNear(elided, Ink(plain));
}

TEST(TextCache, AChangedTextIsDrawnAsItNowReads)
{
    const QRect box(20, 5, 150, 24);
    ov::TextCache cache(2);  // small: the cache starts again while texts keep changing
    const int flags = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
    for (const QString& text : {QStringLiteral("1"), QStringLiteral("1,000,000"), QStringLiteral("22"),
                                QStringLiteral("1"), QStringLiteral("333,333")}) {
        SCOPED_TRACE(text.toStdString());
        const QImage plain = Drawn([&](QPainter& p) { p.drawText(box, flags, text); });
        ExpectNear(Ink(Drawn([&](QPainter& p) { cache.Draw(p, box, flags, text); })), Ink(plain));
    }
}

TEST(TextCache, FiguresFromKeptGlyphsDrawAsLaidOutOnes)
{
    // The fonts the quote windows draw figures in; a scaled painter as a short order book has.
    QFont price = ovp::MakeFont(QStringLiteral("돋움"), 9, 600);
    price.setPixelSize(12);
    QFont big = ovp::MakeFont(QStringLiteral("돋움"), 9);
    big.setPixelSize(17);
    big.setWeight(QFont::Bold);
    const QFont fonts[] = {ovp::MakeFont(QStringLiteral("돋움"), 9), ovp::MakeFont(QStringLiteral("돋움"), 8), price,
                           big};
    const QTransform transforms[] = {QTransform(), QTransform::fromScale(1.0, 0.85)};
    const struct {
        QRect box;
        int flags;
        QString text;
    } cases[] = {
        {QRect(20, 5, 150, 24), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("1,234,500")},
        {QRect(21, 6, 97, 17), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("-71,200")},
        {QRect(20, 5, 151, 24), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("+1.14%")},
        {QRect(3, 0, 120, 20), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("09:30:15")},
        {QRect(40, 9, 77, 13), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("+ 800 -0.07 %")},
        {QRect(20, 5, 30, 24), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("987,654,321")},  // clipped
    };
    ov::TextCache kept, laidOut(1024, false);
    for (const QFont& font : fonts) {
        EXPECT_TRUE(kept.FiguresKept(font)) << font.toString().toStdString();
        EXPECT_FALSE(laidOut.FiguresKept(font));
        for (const QTransform& t : transforms)
            for (const auto& c : cases) {
                SCOPED_TRACE(font.toString().toStdString() + " " + c.text.toStdString());
                // In a box, elided to a box, and at a point between pixels (with its advance).
                enum Way { kBox, kElided, kAt };
                auto draw = [&](ov::TextCache& cache, Way way, qreal* advance) {
                    return Drawn([&](QPainter& p) {
                        p.setTransform(t);
                        p.setFont(font);
                        if (way == kElided)
                            cache.DrawElided(p, c.box, c.flags | Qt::TextSingleLine, c.text);
                        else if (way == kBox)
                            cache.Draw(p, c.box, c.flags | Qt::TextSingleLine, c.text);
                        else
                            *advance = cache.DrawAt(p, QPointF(c.box.x() + 0.37, c.box.y() + 0.5), c.text);
                    });
                };
                for (Way way : {kBox, kElided, kAt}) {
                    qreal keptAdvance = 0, laidAdvance = 0;
                    const QImage want = draw(laidOut, way, &laidAdvance);
                    ASSERT_FALSE(Ink(want).isNull());
                    EXPECT_EQ(draw(kept, way, &keptAdvance), want) << "way " << way;
                    EXPECT_EQ(keptAdvance, laidAdvance);
                }
            }
    }
}

TEST(TextCache, AFontsFirstFiguresAreLaidOutUntilItsCheck)
{
    const QFont font = ovp::MakeFont(QStringLiteral("돋움"), 9);
    const QRect box(20, 5, 150, 24);
    const int flags = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
    ov::TextCache cache, laidOut(1024, false);
    // A text with any other character never counts towards the check.
    for (int i = 0; i < 2 * ov::TextCache::kFiguresBeforeCheck; ++i)
        Drawn([&](QPainter& p) { cache.Draw(p, box, flags, QStringLiteral("삼성전자 ") + QString::number(i)); });
    EXPECT_FALSE(cache.FiguresChecked(font));
    for (int i = 1; i <= ov::TextCache::kFiguresBeforeCheck + 2; ++i) {
        const QString text = QString::number(i * 7919) + QStringLiteral(" +1.") + QString::number(i) + QLatin1Char('%');
        SCOPED_TRACE(text.toStdString());
        const QImage want = Drawn([&](QPainter& p) { laidOut.Draw(p, box, flags, text); });
        EXPECT_EQ(Drawn([&](QPainter& p) { cache.Draw(p, box, flags, text); }), want);
        // Checked as the text after the last one laid out is drawn, and drawn from kept glyphs then.
        EXPECT_EQ(cache.FiguresChecked(font), i > ov::TextCache::kFiguresBeforeCheck);
    }
    EXPECT_TRUE(cache.FiguresKept(font));
}

TEST(ElideRight, CutsAsElidedTextAtEveryWidth)
{
    QFont spaced = ovp::MakeFont(QStringLiteral("굴림"), 9);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    QFont bold = ovp::MakeFont(QStringLiteral("돋움"), 9);
    bold.setBold(true);
    const QFont fonts[] = {ovp::MakeFont(QStringLiteral("굴림"), 9), bold,
                           ovp::MakeFont(QStringLiteral("맑은고딕"), 10), QFont(QStringLiteral("Liberation Sans"), 8),
                           spaced};
    const QString texts[] = {QStringLiteral("현재가"),           QStringLiteral("WWWWMMMM"),
                             QStringLiteral("관심그룹 1"),       QStringLiteral("iiii....llll"),
                             QStringLiteral("약정금액(백만) ▲"), QStringLiteral("line\nbreak"),
                             QStringLiteral("short\x9cs"),       QString()};
    for (const QFont& font : fonts) {
        const QFontMetrics metrics(font);
        for (const QString& text : texts)
            for (int width = 0; width <= 200; ++width)
                ASSERT_EQ(ov::ElideRight(font, metrics, text, width), metrics.elidedText(text, Qt::ElideRight, width))
                    << font.toString().toStdString() << " " << text.toStdString() << " at " << width;
    }
}

}  // namespace
