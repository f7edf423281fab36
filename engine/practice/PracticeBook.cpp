#include "engine/practice/PracticeBook.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketKind.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/records/PracticeLine.h"
#include "common/records/RecordLine.h"
#include "engine/EngineLog.h"
#include "platform/clock/Clock.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/RegularFile.h"
#include "platform/text/Lines.h"

namespace ove {

namespace {

namespace line = ov::practice_line;
constexpr std::string_view kHeader = "QLM1";
constexpr std::size_t kMaxFileBytes = 1 << 20;
constexpr std::size_t kMaxRegistrations = 1000;

// A stock code as the exchange writes them: letters and digits, at most 12.
bool SoundCode(std::string_view code)
{
    if (code.empty() || code.size() > 12)
        return false;
    for (char c : code)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

}  // namespace

std::string PracticeBook::Registration::Line() const
{
    std::vector<std::string> f(line::kFieldCount, "0");
    f[line::kSeq] = std::to_string(seq);
    f[line::kDate] = date;
    f[line::kCode] = code;
    f[line::kName] = ov::RecordLine::Clean(name);
    f[line::kTradeType] = std::to_string(tradeType);
    f[line::kAutoRemove] = std::to_string(autoRemove);
    f[line::kAlarmPrice] = std::to_string(alarmPrice);
    f[line::kAlarmPrice + 1] = std::to_string(market);
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (i)
            out += '|';
        out += f[i];
    }
    return out;
}

std::string QuoteLine(const ov::CPKT& q, const std::string& code)
{
    char time[16];
    std::snprintf(time, sizeof time, "%06d", q.time);
    ov::RecordLine out;
    out.Text(time).Int(q.sign).Int(q.change).Fixed2(q.changeRate).Int(q.price);
    out.Text(q.openTime).Int(q.open).Text(q.highTime).Int(q.high).Text(q.lowTime).Int(q.low);
    out.Text(q.tradeSide).Int(q.tradeVolume).Int(q.volume).Int(q.tradeValue).Int(q.sellVolume).Int(q.sellCount);
    out.Int(q.buyVolume).Int(q.buyCount).Fixed2(q.strength).Int(q.avgPrice).Int(q.askPrice).Int(q.bidPrice);
    out.Text(q.status).Int(q.prevVolume).Text(code);
    return out.Take();
}

PracticeBook::PracticeBook(std::filesystem::path file) : file_(std::move(file))
{
    std::string text;
    const ovp::FileRead read = ovp::ReadRegularFile(file_, text, kMaxFileBytes);
    if (read == ovp::FileRead::Missing)
        return;
    const std::string name = file_.filename().string();
    std::string notice;
    if (read != ovp::FileRead::Ok) {
        notice = "모의투자 파일(" + name + ")을 읽을 수 없어 빈 모의투자로 시작합니다.\n";
    } else {
        const std::size_t damaged = Deserialize(text);
        if (damaged == 0)
            return;
        notice = "모의투자 파일(" + name + ")의 " + std::to_string(damaged) +
                 "줄이 손상되어 읽지 못했습니다. 읽은 종목 " + std::to_string(registrations_.size()) +
                 "개는 그대로 씁니다.\n";
    }
    // The file as it was goes aside whole before anything is saved under its name: what could
    // not be read is still there for whoever mends it.
    if (const auto aside = ovp::KeepFileAside(file_)) {
        notice += "원래 파일은 " + aside->filename().string() + " 으로 보관했습니다.";
        // What was read is written at once: the next start reads it, not an empty book.
        if (!Save())
            notice += "\n읽은 내용을 새 파일에 저장하지 못했습니다.";
    } else {
        keepFile_ = true;
        notice += "원래 파일을 지키려고 모의투자의 변경은 저장하지 않습니다.";
    }
    kLog.warn("practice file %s damaged; what could be read is kept%s", file_.string().c_str(),
              keepFile_ ? ", the file could not be kept aside" : "");
    notice_ = std::move(notice);
}

std::string PracticeBook::TakeNotice()
{
    return std::exchange(notice_, {});
}

std::string PracticeBook::Serialize() const
{
    std::string out = std::string(kHeader) + "|" + std::to_string(gameMoney_) + "|" + std::to_string(nextSeq_) + "\n";
    for (const Registration& r : registrations_)
        out += r.Line() + "\n";
    return out;
}

std::size_t PracticeBook::Deserialize(std::string_view text)
{
    std::vector<Registration> regs;
    std::size_t damaged = 0;
    std::int64_t money = 0, next = 1;
    const auto lines = ovp::SplitLines(text, ovp::CarriageReturns::Keep);
    std::size_t first = 0;
    // The header: the game money and the next registration number. A damaged one leaves the
    // money at 0; the numbers then go on after the highest registration read.
    if (!lines.empty() && lines.front().substr(0, kHeader.size() + 1) == std::string(kHeader) + "|") {
        first = 1;
        const auto head = ov::RecordLine::Split(lines.front(), false);
        const std::int64_t m = head.size() == 3 ? ov::ParseDecimalInt64(head[1]) : -1;
        const std::int64_t n = head.size() == 3 ? ov::ParseDecimalInt64(head[2]) : 0;
        if (m >= 0 && n >= 1) {
            money = m;
            next = n;
        } else {
            ++damaged;
        }
    } else {
        ++damaged;  // no header at all
    }
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        const auto f = ov::RecordLine::Split(lines[i], false);
        if (f.size() != line::kFieldCount || !SoundCode(f[line::kCode]) || regs.size() >= kMaxRegistrations) {
            ++damaged;
            continue;
        }
        Registration r;
        r.seq = ov::ParseDecimalInt64(f[line::kSeq]);
        r.date = std::string(f[line::kDate]);
        r.code = std::string(f[line::kCode]);
        r.name = std::string(f[line::kName]);
        r.tradeType = ov::ParseDecimalInt32(f[line::kTradeType]);
        r.autoRemove = ov::ParseDecimalInt32(f[line::kAutoRemove]);
        r.alarmPrice = ov::ParseDecimalInt64(f[line::kAlarmPrice]);
        r.market = ov::ParseDecimalInt32(f[line::kAlarmPrice + 1]);
        const bool taken = std::any_of(regs.begin(), regs.end(), [&](const Registration& o) { return o.seq == r.seq; });
        if (r.seq < 1 || taken) {
            ++damaged;
            continue;
        }
        next = std::max(next, r.seq + 1);
        regs.push_back(std::move(r));
    }
    gameMoney_ = money;
    nextSeq_ = next;
    registrations_ = std::move(regs);
    return damaged;
}

bool PracticeBook::Save() const
{
    if (file_.empty())
        return true;
    if (keepFile_) {
        kLog.warn("practice file %s not written: the damaged file could not be kept aside", file_.string().c_str());
        return false;
    }
    if (const std::error_code ec = ovp::AtomicFile::Replace(file_, Serialize(), ovp::kSharedFileMode)) {
        kLog.warn("practice file %s not written: %s", file_.string().c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

std::string PracticeBook::Today() const
{
    if (today)
        return today();
    return std::to_string(ovp::KoreaDate());  // a trading day: Korea's, whatever the machine's zone
}

std::unique_ptr<PracticeBook::Packet> PracticeBook::Answer(const Packet& request, const QuoteOf& quoteOf)
{
    switch (request.GetTagInt64(ov::tag::IDX, 0)) {
    case ov::practice::kSettings:
        return OnSettings(request);
    case ov::practice::kRegistration:
        return OnRegistration(request);
    case ov::practice::kList:
        return OnList(quoteOf);
    default:
        return nullptr;
    }
}

std::unique_ptr<PracticeBook::Packet> PracticeBook::OnSettings(const Packet& p)
{
    auto out = std::make_unique<Packet>(ov::kind::kPractice);
    out->AddTagInt64(ov::tag::IDX, ov::practice::kSettings);
    const std::int64_t money = p.GetTagInt64(ov::tag::GAMEMONEY, -1);
    const std::int64_t before = gameMoney_;
    bool ok = money >= 0;
    if (ok) {
        gameMoney_ = money;
        ok = Save();
        if (!ok)
            gameMoney_ = before;
    }
    out->AddTag(ov::tag::RESULT, ok ? "OK" : "FAIL");
    out->AddTagInt64(ov::tag::GAMEMONEY, gameMoney_);
    return out;
}

std::unique_ptr<PracticeBook::Packet> PracticeBook::OnRegistration(const Packet& p)
{
    const std::int64_t proc = p.GetTagInt64(ov::tag::PROC, 0);
    const std::string code = p.GetTag(ov::tag::SHCODE);
    auto out = std::make_unique<Packet>(ov::kind::kPractice);
    out->AddTagInt64(ov::tag::IDX, ov::practice::kRegistration);
    auto answer = [&](bool ok, const std::string& name) {
        out->AddTag(ov::tag::RESULT, ok ? "OK" : "FAIL");
        out->AddTagInt64(ov::tag::PROC, proc);
        out->AddTag(ov::tag::SHCODE, SoundCode(code) ? code : std::string());
        out->AddTag(ov::tag::HNAME, ov::RecordLine::Clean(name));
        return std::move(out);
    };
    const std::string name = p.GetTag(ov::tag::HNAME);
    if (!SoundCode(code) || proc < ov::ToInt(ov::Proc::kAdd) || proc > ov::ToInt(ov::Proc::kDelete))
        return answer(false, name);
    // The registration named: by SEQ when given, else by the stock.
    const std::int64_t seq = p.GetTagInt64(ov::tag::SEQ, 0);
    auto it = std::find_if(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
        return seq > 0 ? r.seq == seq && r.code == code : r.code == code;
    });
    const std::vector<Registration> before = registrations_;
    const std::int64_t nextBefore = nextSeq_;
    if (proc == ov::ToInt(ov::Proc::kDelete)) {
        if (it == registrations_.end())
            return answer(false, name);
        const std::string stored = it->name;
        registrations_.erase(it);
        if (!Save()) {
            registrations_ = before;
            return answer(false, stored);
        }
        return answer(true, stored);
    }
    const std::int64_t type = p.GetTagInt64(ov::tag::MMTP, 0);
    const std::int64_t alarm = p.GetTagInt64(ov::tag::BUYPRC, 0);
    if (type < 0 || type > 2 || (type == 1 && alarm <= 0))
        return answer(false, name);
    if (it == registrations_.end()) {
        // A change of a registration that is gone fails; a new stock is added (a second "new"
        // of a registered stock changes it instead of listing it twice).
        if (proc == ov::ToInt(ov::Proc::kChange) || registrations_.size() >= kMaxRegistrations)
            return answer(false, name);
        Registration r;
        r.seq = nextSeq_++;
        r.date = Today();
        r.code = code;
        registrations_.push_back(std::move(r));
        it = registrations_.end() - 1;
    }
    it->name = ov::RecordLine::Clean(name);
    it->tradeType = static_cast<int>(type);
    it->autoRemove = p.GetTagInt64(ov::tag::AUTOREM, 0) == 1 ? 1 : 0;
    it->alarmPrice = type == 1 ? alarm : 0;
    it->market = static_cast<int>(p.GetTagInt64(ov::tag::MARKET, it->market));
    if (!Save()) {
        registrations_ = before;
        nextSeq_ = nextBefore;
        return answer(false, name);
    }
    return answer(true, name);
}

std::unique_ptr<PracticeBook::Packet> PracticeBook::OnList(const QuoteOf& quoteOf) const
{
    auto out = std::make_unique<Packet>(ov::kind::kPractice);
    out->AddTagInt64(ov::tag::IDX, ov::practice::kList);
    std::string data, quotes;
    for (const Registration& r : registrations_) {
        data += r.Line() + "\n";
        if (const ov::CPKT* q = quoteOf ? quoteOf(r.code) : nullptr)
            quotes += QuoteLine(*q, r.code) + "\n";
    }
    out->AddTag(ov::tag::DATA, data);
    out->AddTag(ov::tag::DATA1, quotes);
    out->AddTagInt64(ov::tag::GAMEMONEY, gameMoney_);
    return out;
}

}  // namespace ove
