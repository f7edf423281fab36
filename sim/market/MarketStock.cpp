/*
 * Builds the simulated market's stock master from a seed and a count, and supplies the random
 * generator and price-grid arithmetic it rests on. MakeStockMaster puts the fixed anchor stocks
 * first, then draws the rest from one random stream. Every stock passes through a single finishing
 * step that puts its close on the tick grid, derives its daily limits and reserves its code and
 * name. Each draw advances the shared stream, so adding, dropping or reordering one changes the
 * stocks made after it. Tick sizes and limits come from the ov helpers, chosen by price, market
 * and ETF flag.
 */
#include "sim/market/MarketStock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>

#include "common/numbers/TickSize.h"

namespace {

// Name parts: a first part, a line of business and now and then an ending. Made up, so any
// resemblance to a listed company is the resemblance of a common Korean company name.
const char* const kFirst[] = {
    "한국", "대한", "삼양", "동양", "세원",   "우진", "대성",   "신성", "한솔", "동원", "태광",
    "성우", "일진", "대림", "한일", "금호",   "영풍", "광명",   "미래", "에스", "케이", "디에스",
    "제이", "씨앤", "새한", "고려", "조선",   "서울", "부산",   "대구", "경남", "삼화", "동화",
    "유니", "한빛", "청호", "푸른", "하늘",   "누리", "아름",   "오성", "세진", "태양", "한울",
    "가온", "다올", "나래", "비전", "에이치", "지엠", "티에스", "엔씨", "넥스", "코리",
};
const char* const kBusiness[] = {
    "정밀",       "전자",       "화학",     "제약",   "바이오",       "에너지",   "반도체",   "테크",     "소재",
    "건설",       "중공업",     "산업",     "물산",   "식품",         "통신",     "시스템",   "로보틱스", "머티리얼즈",
    "디스플레이", "엔지니어링", "헬스케어", "게임즈", "엔터테인먼트", "모빌리티", "솔루션",   "전기",     "철강",
    "해운",       "제지",       "섬유",     "기계",   "광학",         "메디칼",   "인베스트", "캐피탈",   "네트웍스",
};
// Four of the ten entries are empty, so about 40 % of share names carry no ending.
const char* const kEnding[] = {"", "", "", "", "홀딩스", "인터내셔널", "글로벌", "코리아", "랩스", "이앤씨"};
const char* const kEtfBrand[] = {"KODEX", "TIGER", "KBSTAR", "ARIRANG", "HANARO", "KOSEF", "ACE", "SOL"};
const char* const kEtfTheme[] = {
    "200",           "코스닥150", "레버리지",     "인버스",      "반도체",         "2차전지산업",   "미국S&P500",
    "미국나스닥100", "국고채3년", "단기채권",     "헬스케어",    "은행",           "고배당",        "200선물인버스2X",
    "자동차",        "철강",      "미디어컨텐츠", "골드선물(H)", "중국본토CSI300", "일본니케이225", "배당성장",
    "삼성그룹",      "건설",      "증권",
};

struct Anchor {
    const char* code;
    const char* name;
    int market;
    int etf;
    int prevClose;
    int marginRate;
};
// The stocks the fixtures and the demo name, so the market quotes them too.
const Anchor kAnchors[] = {
    {"005930", "삼성전자", 1, 0, 71500, 40},
    {"000660", "SK하이닉스", 1, 0, 125000, 40},
    {"035720", "카카오", 1, 0, 48000, 50},
    {"069500", "KODEX 200", 1, 1, 35000, 100},
};

}  // namespace

// SplitMix64: the state moves on by a fixed odd constant and the output is a scrambled copy of it,
// so the sequence depends on the starting state alone.
std::uint64_t MarketRandom::Next()
{
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Hashes four values without touching any generator's state. Each value is folded in after a full
// scramble of those before it, so their order matters: swapping b and c gives another result.
std::uint64_t MarketRandom::Mix(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d)
{
    MarketRandom r(a);
    std::uint64_t h = r.Next() ^ b;
    h = MarketRandom(h).Next() ^ c;
    h = MarketRandom(h).Next() ^ d;
    return MarketRandom(h).Next();
}

int MarketStock::TickUp(int price) const
{
    return ov::NextPriceUp(price, market, etf) - price;
}

int MarketStock::TickDown(int price) const
{
    // The tick below a boundary is the smaller one: 10,000 steps down to 9,990.
    return price - ov::NextPriceDown(price, market, etf);
}

bool MarketStock::OnTick(int price) const
{
    // The test for a positive price comes first because 0 is divisible by every tick and would
    // otherwise count as on the grid.
    return price > 0 && price % ov::TickOf(price, market, etf) == 0;
}

int MarketStock::FloorTick(int price) const
{
    // A price already on the grid must be returned as it is, since NextPriceDown would take it one
    // tick lower.
    return OnTick(price) ? price : ov::NextPriceDown(price, market, etf);
}

int MarketStock::CeilTick(int price) const
{
    return OnTick(price) ? price : ov::NextPriceUp(price, market, etf);
}

int MarketStock::UpperLimit(int prevClose, int market, int etf)
{
    return ov::DailyPriceLimits(prevClose, market, etf).upper;
}

int MarketStock::LowerLimit(int prevClose, int market, int etf)
{
    return ov::DailyPriceLimits(prevClose, market, etf).lower;
}

std::vector<MarketStock> MakeStockMaster(std::uint64_t seed, int count)
{
    // The constant is mixed in so that the master does not draw the same sequence as a generator
    // started from the bare seed.
    MarketRandom rnd(MarketRandom::Mix(seed, 0x5170c4));
    std::vector<MarketStock> out;
    std::set<std::string> codes, names;
    auto finish = [&](MarketStock s) {
        // The floor comes before the limits, which are derived from the close as stored. The
        // minimum, 5 for an ETF and 1 for a share, keeps a tiny close from reaching 0.
        s.prevClose = std::max(s.FloorTick(s.prevClose), s.etf > 0 ? 5 : 1);
        s.upperLimit = MarketStock::UpperLimit(s.prevClose, s.market, s.etf);
        s.lowerLimit = MarketStock::LowerLimit(s.prevClose, s.market, s.etf);
        // Code and name are recorded before the move, which may leave the strings of s empty.
        codes.insert(s.code);
        names.insert(s.name);
        out.push_back(std::move(s));
    };
    // Anchors take the first indexes whatever the seed, and their codes and names are reserved
    // before any draw. A count below four keeps only the first of them.
    for (const Anchor& a : kAnchors) {
        if (int(out.size()) >= count)
            break;
        MarketStock s;
        s.code = a.code;
        s.name = a.name;
        s.market = a.market;
        s.etf = a.etf;
        s.prevClose = a.prevClose;
        s.marginRate = a.marginRate;
        // Drawn weights stay between 0.2 and 10.2, so an anchor weighs roughly ten times the
        // heaviest of them.
        s.weight = 100.0;  // the most traded, so a screen that shows them moves
        s.prevVolume = 10000000;
        finish(std::move(s));
    }
    // Only finds a code; finish reserves it. A preferred share takes its common share's code with
    // the last digit 5 (123450 gives 123455), or an empty string when that is taken.
    auto freshCode = [&](bool preferredOf, const std::string& base) {
        if (preferredOf) {
            std::string c = base;
            c.back() = '5';
            return codes.count(c) ? std::string() : c;
        }
        for (;;) {
            char buf[8];
            // Five digits and a closing 0: a draw of 592 gives 005930, which an anchor holds, so
            // it is drawn again. The loop needs a free code, so count must stay well below 39,999.
            std::snprintf(buf, sizeof buf, "%05d0", int(1 + rnd.Below(39999)));
            if (!codes.count(buf))
                return std::string(buf);
        }
    };
    // About a third KOSPI (an ETF among every five of them), the rest KOSDAQ, as on the exchange.
    while (int(out.size()) < count) {
        MarketStock s;
        // One draw settles both market and type: 0 to 6 is a KOSPI ETF, 7 to 33 a KOSPI share, 34
        // to 99 a KOSDAQ share.
        const std::uint64_t kind = rnd.Below(100);
        s.market = kind < 34 ? 1 : 2;
        s.etf = kind < 7 ? 1 : 0;
        s.code = freshCode(false, {});
        if (s.etf) {
            static const char* const kVariant[] = {"", "TR", "액티브", "플러스", "(합성)"};
            for (int attempt = 0;; ++attempt) {
                s.name = std::string(kEtfBrand[rnd.Below(std::size(kEtfBrand))]) + " " +
                         kEtfTheme[rnd.Below(std::size(kEtfTheme))];
                const char* variant = kVariant[rnd.Below(std::size(kVariant))];
                if (*variant)
                    s.name += std::string(" ") + variant;
                // After 21 failed tries the attempt number joins the name, so the loop ends even
                // when the plain combinations run short.
                if (attempt > 20)
                    s.name += " " + std::to_string(attempt);
                if (!names.count(s.name))
                    break;
            }
            s.prevClose = int(5000 + rnd.Below(45000));
        } else {
            do {
                s.name = std::string(kFirst[rnd.Below(std::size(kFirst))]) +
                         kBusiness[rnd.Below(std::size(kBusiness))] + kEnding[rnd.Below(std::size(kEnding))];
            } while (names.count(s.name));
            // Log-uniform between 500 and 600,000 won, KOSDAQ a little cheaper.
            const double lo = std::log(500.0), hi = std::log(s.market == 1 ? 600000.0 : 200000.0);
            // A middle draw of 0.5 gives the geometric mean of the bounds: about 17,320 won on
            // KOSPI and 10,000 on KOSDAQ. finish then floors it to a tick.
            s.prevClose = int(std::exp(lo + (hi - lo) * rnd.Unit()));
        }
        // A few heavy names trade often, most rarely: weights fall off as a power of a uniform draw.
        s.weight = 0.2 + 10.0 * std::pow(rnd.Unit(), 6.0);
        s.prevVolume = std::int64_t(1000 + rnd.Below(5000000));
        // The last draw is made only for KOSPI shares, as && stops early; moving it forward would
        // shift the stream for other stocks.
        const bool preferred = s.market == 1 && !s.etf && rnd.Below(100) < 6;
        // Copied before s is moved away, so it holds the close as drawn, not yet floored to a
        // tick.
        MarketStock common = s;
        finish(std::move(s));
        // The common share may have filled the last place, so the count is checked again.
        if (preferred && int(out.size()) < count) {
            MarketStock p = common;
            p.code = freshCode(true, common.code);
            if (p.code.empty() || names.count(common.name + "우"))
                continue;
            p.name = common.name + "우";
            // Three quarters of the common close, 17,320 giving 12,990; finish puts it on the grid
            // and works out the preferred share's own limits.
            p.prevClose = common.prevClose * 3 / 4;
            p.weight = common.weight / 5;
            p.prevVolume = common.prevVolume / 10;
            finish(std::move(p));
        }
    }
    return out;
}
