#include "platform/fonts/FontSubstitutes.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace ovp {
namespace {

struct Substitute {
    const char* face;  // as the system spells it (UTF-8)
    const char* family;
};

constexpr const char* kKorean = "NanumGothic";
// The fixed-pitch cuts (-체): Latin letters and digits half as wide as Hangul, as in those faces.
constexpr const char* kKoreanFixed = "NanumGothicCoding";
constexpr const char* kLatin = "Liberation Sans";

// The Korean names and their Latin spellings both occur; "맑은고딕" is written without the space
// in some of the system's texts.
constexpr std::array kTable{
    Substitute{"굴림", kKorean},          Substitute{"Gulim", kKorean},         Substitute{"굴림체", kKoreanFixed},
    Substitute{"GulimChe", kKoreanFixed}, Substitute{"돋움", kKorean},          Substitute{"Dotum", kKorean},
    Substitute{"돋움체", kKoreanFixed},   Substitute{"DotumChe", kKoreanFixed}, Substitute{"맑은 고딕", kKorean},
    Substitute{"맑은고딕", kKorean},      Substitute{"Malgun Gothic", kKorean}, Substitute{"나눔고딕", kKorean},
    Substitute{"Arial", kLatin},          Substitute{"Arial Black", kLatin},
};

// The table as Qt's strings, made once: every font the windows make is looked up in it.
const std::vector<std::pair<QString, QString>>& QtTable()
{
    static const std::vector<std::pair<QString, QString>> table = [] {
        std::vector<std::pair<QString, QString>> t;
        for (const Substitute& s : kTable)
            t.emplace_back(QString::fromUtf8(s.face), QString::fromUtf8(s.family));
        return t;
    }();
    return table;
}

}  // namespace

QString SubstituteFamily(const QString& face)
{
    const QString trimmed = face.trimmed();
    const auto& table = QtTable();
    auto it = std::find_if(table.begin(), table.end(), [&](const std::pair<QString, QString>& s) {
        return trimmed.compare(s.first, Qt::CaseInsensitive) == 0;
    });
    return it != table.end() ? it->second : trimmed;
}

void InstallFontSubstitutes()
{
    for (const Substitute& s : kTable) {
        const QString face = QString::fromUtf8(s.face);
        if (!QFont::substitutes(face).contains(QString::fromUtf8(s.family)))
            QFont::insertSubstitution(face, QString::fromUtf8(s.family));
    }
}

QFont FaceFont(const QString& face, int pointSize, int weight)
{
    const QString family = SubstituteFamily(face);
    const bool installed = QFont::substitute(face.trimmed()).compare(family, Qt::CaseInsensitive) == 0;
    return QFont(installed ? family : face, pointSize, weight);
}

void HintTextFully()
{
    static bool done = false;
    if (done)
        return;
    // Qt asks fontconfig how to hint each font it loads, and a match edit is applied to fonts
    // already in fontconfig's cache, unlike a rule for the scan. Added after the system's and
    // the user's rules, so it is the last word.
    static constexpr char kRule[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font">
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
  </match>
</fontconfig>)";
    done = FcInit() &&
           FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(kRule), FcTrue);
}

void RegisterLatinInKoreanFonts()
{
    static bool done = false;
    if (done || !FcInit())
        return;
    done = true;
    FcConfig* config = FcConfigGetCurrent();
    FcFontSet* system = FcConfigGetFonts(config, FcSetSystem);
    FcFontSet* added = FcConfigGetFonts(config, FcSetApplication);
    if (!added) {
        // The application's set is made with its first file; a name that is no file makes it empty.
        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(":/no-file"));
        added = FcConfigGetFonts(config, FcSetApplication);
    }
    if (!system || !added)
        return;
    const auto en = reinterpret_cast<const FcChar8*>("en");
    // The system's cached description of each face, copied with English among its languages:
    // nothing is scanned again.
    std::vector<FcPattern*> copies;
    for (int i = 0; i < system->nfont; ++i) {
        FcPattern* font = system->fonts[i];
        FcChar8* family = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        const std::string_view name(reinterpret_cast<const char*>(family));
        FcLangSet* langs = nullptr;
        if ((name != kKorean && name != kKoreanFixed) ||
            FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch ||
            FcLangSetHasLang(langs, en) == FcLangEqual)
            continue;
        FcLangSet* withEnglish = FcLangSetCopy(langs);
        FcPattern* copy = FcPatternDuplicate(font);
        if (withEnglish && copy && FcLangSetAdd(withEnglish, en) && FcPatternDel(copy, FC_LANG) &&
            FcPatternAddLangSet(copy, FC_LANG, withEnglish))
            copies.push_back(std::exchange(copy, nullptr));
        if (copy)
            FcPatternDestroy(copy);
        if (withEnglish)
            FcLangSetDestroy(withEnglish);
    }
    for (FcPattern* copy : copies)
        if (!FcFontSetAdd(added, copy))
            FcPatternDestroy(copy);
}

QFont MakeFont(const QString& face, qreal pointSize, int weight)
{
    QFont font(SubstituteFamily(face));
    font.setPointSizeF(pointSize);
    if (face.trimmed().compare(QLatin1String("Arial Black"), Qt::CaseInsensitive) == 0)
        weight = 900;
    font.setWeight(QFont::Weight(std::clamp(weight <= 0 ? 400 : weight, 100, 900)));
    return font;
}

}  // namespace ovp
