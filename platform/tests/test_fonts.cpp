// The Windows faces the system names resolve to the packaged fonts, and Hangul draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include "platform/fonts/FontSubstitutes.h"
#include "platform/tests/QStringPrinter.h"

using namespace ovp;

namespace {
int InkedPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) != qRgb(255, 255, 255);
    return n;
}
}  // namespace

TEST(FontSubstitutes, WindowsFacesResolveToPackagedFamilies)
{
    InstallFontSubstitutes();
    InstallFontSubstitutes();  // twice changes nothing
    struct Case {
        QString face;
        qreal points;
        int weight;
        QString family;
        bool bold;
    } cases[] = {
        {"굴림", 9, 400, "NanumGothic", false},
        {"굴림", 9, 700, "NanumGothic", true},
        {"Gulim", 10, 400, "NanumGothic", false},
        {"돋움", 9, 400, "NanumGothic", false},
        {"Dotum", 9, 600, "NanumGothic", true},
        {"맑은 고딕", 9, 400, "NanumGothic", false},
        {"맑은고딕", 9, 400, "NanumGothic", false},
        {"나눔고딕", 13, 400, "NanumGothic", false},
        {"굴림체", 9, 400, "NanumGothicCoding", false},
        {"DotumChe", 9, 400, "NanumGothicCoding", false},
        {"Arial", 8, 400, "Liberation Sans", false},
        {"arial", 7, 400, "Liberation Sans", false},
        {"Arial Black", 12, 400, "Liberation Sans", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face.toStdString());
        const QFont made = MakeFont(c.face, c.points, c.weight);
        const QFontInfo info(made);
        EXPECT_EQ(info.family(), c.family);
        EXPECT_EQ(info.bold(), c.bold);
        EXPECT_EQ(made.pointSizeF(), c.points);
        // A font asked for by the Windows face alone lands on the same family.
        EXPECT_EQ(QFontInfo(QFont(c.face)).family(), c.family);
    }
    EXPECT_EQ(SubstituteFamily("Tahoma"), "Tahoma") << "faces without a substitute pass through";
}

TEST(FontSubstitutes, HangulAndTheSystemsSymbolsDraw)
{
    InstallFontSubstitutes();
    const QFont font = MakeFont("굴림", 9);
    const QFontMetrics metrics(font);
    for (const QString& text : {QString("오르반트레이더"), QString("똠뷁"), QString("％"), QString("↑▲↓▼")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_GT(metrics.horizontalAdvance(text), 0);
        QImage img(120, 30, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(img.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
        p.end();
        EXPECT_GT(InkedPixels(img), 10);
    }
    for (QChar c : QString("가힣똠뷁％"))
        EXPECT_TRUE(metrics.inFont(c)) << std::hex << int(c.unicode());
}

// A font named by its face's substitute is the font Qt reaches through the substitution table,
// and like QFont(face, size) it leaves the weight to the widget it is drawn on (a bold parent's
// child draws it bold).
TEST(FontSubstitutes, FaceFontIsTheSubstitutedFont)
{
    InstallFontSubstitutes();
    const struct {
        QString face;
        int points;
        int weight;
    } cases[] = {{"굴림", 9, -1},  {"굴림", 9, QFont::Bold}, {"돋움", 8, -1},
                 {"Arial", 8, -1}, {"나눔고딕", 13, -1},     {"Tahoma", 9, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face.toStdString());
        const QFont face(c.face, c.points, c.weight);
        const QFont made = FaceFont(c.face, c.points, c.weight);
        EXPECT_EQ(made.family(), SubstituteFamily(c.face));
        EXPECT_EQ(made.pointSize(), face.pointSize());
        EXPECT_EQ(made.weight(), face.weight());
        EXPECT_EQ(made.resolveMask(), face.resolveMask());
        const QFontInfo a(made), b(face);
        EXPECT_EQ(a.family(), b.family());
        EXPECT_EQ(a.pixelSize(), b.pixelSize());
        EXPECT_EQ(a.bold(), b.bold());
    }
    QFont bold = FaceFont("굴림", 9, QFont::Bold);
    EXPECT_TRUE(FaceFont("굴림", 9).resolve(bold).bold());

    // Before the substitutes are installed Qt reaches the face's own fallback, and so does the
    // face's font.
    QFont::removeSubstitutions("굴림");
    EXPECT_EQ(FaceFont("굴림", 9).family(), "굴림");
    InstallFontSubstitutes();
    EXPECT_EQ(FaceFont("굴림", 9).family(), "NanumGothic");
}

// Fully hinted text advances by whole pixels, in every face the screens use, so that figures in a
// column line up and a glyph is drawn once whatever its position. Sizes no other test here loads:
// Qt keeps a font it loaded before the hinting changed.
TEST(FontSubstitutes, HintedTextAdvancesByWholePixels)
{
    HintTextFully();
    HintTextFully();  // twice changes nothing
    InstallFontSubstitutes();
    const QString text = QStringLiteral("삼성전자 69,700원 +3.08% ▲1,250 KOSPI");
    for (const QFont& font : {MakeFont("굴림", 11), MakeFont("굴림", 11, 700), MakeFont("굴림체", 11),
                              MakeFont("Arial", 11), MakeFont("맑은 고딕", 14)}) {
        SCOPED_TRACE(QFontInfo(font).family().toStdString());
        const QFontMetricsF metrics(font);
        for (const QChar c : text) {
            const qreal advance = metrics.horizontalAdvance(c);
            EXPECT_GT(advance, 0) << std::hex << int(c.unicode());
            EXPECT_EQ(advance, std::round(advance)) << std::hex << int(c.unicode());
        }
        const qreal whole = metrics.horizontalAdvance(text);
        EXPECT_EQ(whole, std::round(whole));
    }
}

// A line of Hangul with figures and Latin letters is one run of one font: Qt loads the Korean
// faces once for all three, not once for Hangul and again for what stands around it. Qt reads a
// family's scripts when it first lists the fonts, so this runs in a child of its own (the test
// program again, this test alone), where no earlier test has looked a font up.
TEST(FontSubstitutes, KoreanFacesShapeTheirFiguresAndLettersWithTheirHangul)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto check = [] {
        HintTextFully();
        RegisterLatinInKoreanFonts();
        RegisterLatinInKoreanFonts();  // twice changes nothing
        InstallFontSubstitutes();
        bool ok = true;
        for (const char* family : {"NanumGothic", "NanumGothicCoding"})
            if (!QFontDatabase::writingSystems(QString::fromUtf8(family)).contains(QFontDatabase::Latin)) {
                std::fprintf(stderr, "%s: no Latin\n", family);
                ok = false;
            }
        const QString line = QStringLiteral("삼성전자 69,700원 +3.08% GRID 급등주");
        for (const QFont& font :
             {MakeFont("굴림", 9), MakeFont("굴림", 9, 700), MakeFont("돋움", 10), MakeFont("굴림체", 9)}) {
            QTextLayout layout(line, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            const QString family = QFontInfo(font).family();
            if (runs.size() != 1 || runs[0].rawFont().familyName() != family ||
                runs[0].glyphIndexes().size() != line.size()) {
                std::fprintf(stderr, "%s: %d runs\n", qPrintable(family), int(runs.size()));
                ok = false;
            }
        }
        std::fflush(stderr);
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}
