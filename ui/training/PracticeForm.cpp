/*
 * Builds the packets that the practice popups edit and writes the user's choices back into them as
 * tags. BeginRegistration looks the stock up among the registrations and stores the SEQ of a
 * match; ConfirmRegistration later reads that SEQ to choose between adding and changing, so both
 * must work on the same packet in that order. Nothing is kept between calls: the packet carries
 * the state.
 */
#include "ui/training/PracticeForm.h"

#include <limits>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketKind.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"

namespace ovui::training::practice {

namespace {

ov::Packet PopupPacket(int idx, std::u16string_view title)
{
    ov::Packet p(ov::kind::kPractice);
    p.AddTagInt64(ov::tag::IDX, idx);
    p.AddTag(ov::tag::TIT, title);
    p.AddTagInt64(ov::tag::WW, kPopupWidth);
    p.AddTagInt64(ov::tag::HH, kPopupHeight);
    return p;
}

}  // namespace

ov::Packet SettingsPacket(std::int64_t gameMoney)
{
    ov::Packet p = PopupPacket(ov::practice::kSettings, kSettingsTitle);
    p.AddTagInt64(ov::tag::GAMEMONEY, gameMoney);
    return p;
}

ov::Packet RegistrationPacket(const ov::Packet& master)
{
    ov::Packet p = PopupPacket(ov::practice::kRegistration, kRegisterTitle);
    for (const char* tag : {"SHCODE", "HNAME", "MARKET", "ETFGUBUN", "UPLMTPRICE"})
        p.CopyTag(tag, &master);
    return p;
}

std::optional<std::int64_t> GameMoneyOfEntry(std::u16string_view text)
{
    constexpr std::int64_t kWonPerUnit = 10000;
    // Dividing the limit keeps the check itself from overflowing. It comes to 922,337,203,685,477
    // units; one more, times 10,000, would no longer fit. An entry of 1,500 gives 15,000,000 won.
    constexpr std::int64_t kMaxUnits = std::numeric_limits<std::int64_t>::max() / kWonPerUnit;
    // The read saturates on a long entry: such an entry, or one whose won would not fit, is no amount.
    const std::int64_t units = ov::ParseInt64(text);
    if (units > kMaxUnits || units < -kMaxUnits)
        return std::nullopt;
    return units * kWonPerUnit;
}

std::optional<CMultiMM> FindRegistration(const std::vector<CMultiMM>& registrations, std::u16string_view code)
{
    for (const CMultiMM& r : registrations)
        if (!code.empty() && r.code == code)
            return r;
    return std::nullopt;
}

std::optional<CMultiMM> BeginRegistration(ov::Packet& p, const std::vector<CMultiMM>& registrations)
{
    ov::SetProc(p, ov::Proc::kAdd);
    auto found = FindRegistration(registrations, p.GetTag(ov::tag::SHCODE));
    if (found) {
        p.SetTagInt64(ov::tag::SEQ, found->id);
        ov::SetProc(p, ov::Proc::kChange);
    }
    return found;
}

std::optional<Refusal> ConfirmRegistration(ov::Packet& p, int tradeType, std::u16string_view alarmPriceText,
                                           bool autoRemove)
{
    std::int64_t price = 0;
    if (tradeType == kAlarmTrade) {
        price = ov::ParseInt64(alarmPriceText);
        // Judged before the first tag is written, which is what keeps a refused packet unchanged.
        if (price <= 0)
            return Refusal{u"알람가를 입력하세요", std::u16string(kMessageTitle)};
    }
    ov::SetProc(p, p.GetTagInt64(ov::tag::SEQ, 0) > 0 ? ov::Proc::kChange : ov::Proc::kAdd);
    p.SetTagInt64(ov::tag::MMTP, tradeType);
    // A missing BUYPRC reads back as the default \x1, which ends the loop. The repeats are for a
    // tag that is present more than once.
    if (tradeType == kAlarmTrade)
        p.SetTagInt64(ov::tag::BUYPRC, price);
    else  // an alarm price typed before the type changed goes nowhere (bounded: a malformed tag stays)
        for (int i = 0; i < 4 && p.GetTag(ov::tag::BUYPRC, u"\x1") != u"\x1"; ++i)
            p.RemoveTag(ov::tag::BUYPRC);
    p.SetTagInt64(ov::tag::AUTOREM, autoRemove ? 1 : 0);
    return std::nullopt;
}

void DeleteRegistration(ov::Packet& p)
{
    ov::SetProc(p, ov::Proc::kDelete);
}

std::u16string DeleteQuestion(const ov::Packet& p)
{
    return p.GetTag(ov::tag::HNAME) + u"의 QLM 등록을 삭제하시겠습니까?";
}

}  // namespace ovui::training::practice
