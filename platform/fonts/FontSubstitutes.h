#pragma once
// The Windows faces the system asks for (굴림, 돋움, 맑은 고딕, Arial, ...) are not on a Debian
// desktop. InstallFontSubstitutes maps them once, at program start after the QApplication exists,
// to the packaged fonts: the Korean faces to NanumGothic (fonts-nanum), Arial to its
// metric-compatible Liberation Sans (fonts-liberation). MakeFont builds the font the system
// describes by face, point size and Windows weight. GUI thread.
#include <QFont>
#include <QString>

namespace ovp {

// Idempotent.
void InstallFontSubstitutes();

// weight on the Windows scale (FW_NORMAL 400, FW_SEMIBOLD 600, FW_BOLD 700); "Arial Black" is
// always drawn at its black weight.
QFont MakeFont(const QString& face, qreal pointSize, int weight = 400);

// The family a face maps to, or the face itself when it has no substitute.
QString SubstituteFamily(const QString& face);

// QFont(face, pointSize, weight), named by the family Qt reaches for the face: its substitute once
// InstallFontSubstitutes ran, else the face itself. The same font, with what it leaves unset (the
// weight at -1) still taken from the widget it is drawn on; but Qt, given a family it does not
// have, first asks fontconfig for that family's fallbacks (a sort of every installed font, once
// per face) before it tries the substitute, and a font named by its substitute goes straight to it.
QFont FaceFont(const QString& face, int pointSize = -1, int weight = -1);

// Text is drawn as the screens were laid out for: each glyph hinted by its font's own instructions
// and every advance a whole pixel, so that a column of figures lines up to the pixel and a digit
// looks the same wherever it stands. On a desktop set for slight hinting Qt would otherwise place
// glyphs at fractions of a pixel, drawing a glyph again for each fraction it lands on, and run
// FreeType's auto-hinter over each Hangul glyph, which costs far more than the font's own
// instructions. Applies to every font the process loads from then on: call it after the
// QApplication exists, before the first window. Idempotent.
void HintTextFully();

// NanumGothic and its fixed-pitch cut have Latin letters and figures, but the system's fontconfig
// does not list English among their languages, so Qt loads each of their sizes twice: once for
// Hangul and once for the figures, spaces and letters around it (a second glyph cache, a second
// fontconfig match, a line of text cut in two to shape). Lists them once more, copied from the
// system's cached description with English among their languages (nothing is scanned, the
// system's cache is untouched): one font, one load. Call it with HintTextFully, before the first
// font is looked up. Idempotent.
void RegisterLatinInKoreanFonts();

}  // namespace ovp
