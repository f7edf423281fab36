/*
 * Converts between the settings packet and the plain struct the dialog shows, and filters edit
 * text after a key release. LoadSettings fills in a display default for an absent key;
 * ApplySettings writes the struct back, mostly as typed, and removes keys that no longer apply.
 * The functions keep no state between calls, so AmountText and HoldValueText serve both the
 * loading and a later change of kind or type in the open dialog.
 */
#include "ui/popups/SettingsForm.h"

#include <algorithm>
#include <cmath>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"
#include "common/records/HoldKind.h"

namespace ovui {
namespace {

// Passed to GetTag as the default. Getting it back tells Text that the key is absent, while an
// empty result counts as a stored value and is shown empty.
constexpr std::u16string_view kAbsent = u"\x01";

std::u16string Text(const ov::Packet& p, std::string_view key, std::u16string_view shown)
{
    const std::u16string v = p.GetTag(key, kAbsent);
    return v == kAbsent ? std::u16string(shown) : v;
}

// A password as typed: the packet keeps '<' and '>' in their full-width forms.
std::u16string Password(const ov::Packet& p, std::string_view key)
{
    std::u16string v = Text(p, key, u"");
    for (char16_t& c : v)
        c = c == u'＜' ? u'<' : c == u'＞' ? u'>' : c;
    return v;
}

bool Flag(const ov::Packet& p, std::string_view key, bool shown)
{
    // Only a stored 1 means on; any other stored number reads as off, even for a flag whose
    // default is on.
    return p.GetTagInt64(key, shown ? 1 : 0) == 1;
}

std::u16string WithSeparators(std::u16string_view text)
{
    // Parsing first regroups the digits whatever separators the text had: 1234 becomes 1,234.
    return ov::FormatNumberWithCommas(ov::ParseInt64(text), false);
}

// Decides both whether the edit is enabled on loading and whether ApplySettings keeps HOLDV, so
// the two must go on using this one test.
bool TakesHoldValue(int holdType)
{
    return ov::IsPercentHold(holdType);
}

}  // namespace

std::u16string AmountText(const ov::Packet& settings, int amountKind)
{
    // Each kind has its own key and default, so a change of kind shows that kind's stored value
    // and never converts the other one.
    if (amountKind == 1)
        return WithSeparators(Text(settings, ov::tag::BJ, u"10"));
    return WithSeparators(Text(settings, ov::tag::WON, u"100000"));
}

std::u16string HoldValueText(const ov::Packet& settings, int holdType, bool& enabled, bool fresh)
{
    enabled = TakesHoldValue(holdType);
    if (!enabled)
        return u"-";
    // A stored HOLDV wins in both cases; `fresh` only selects the form of the default.
    return Text(settings, ov::tag::HOLDV, fresh ? u"-3.0%" : u"-3");
}

SettingsFields LoadSettings(const ov::Packet& p)
{
    SettingsFields f;
    f.loginId = Text(p, ov::tag::OVE_ID, u"");
    f.loginPassword = Password(p, ov::tag::OVE_PWD);
    f.certPassword = Password(p, ov::tag::OVE_CERT);
    f.account = Text(p, ov::tag::ACCT, u"");
    f.accountPassword = Password(p, ov::tag::ACCTPWD);
    f.autoLogin = Flag(p, ov::tag::OVE_AUTOLOGIN, false);

    // Any value but 1 falls back to 0, which keeps amountKind to the two kinds AmountText and
    // ApplySettings tell apart.
    f.amountKind = p.GetTagInt64(ov::tag::WP, 0) == 1 ? 1 : 0;
    f.amount = AmountText(p, f.amountKind);
    f.buyCount = Text(p, ov::tag::CNT, u"10");
    f.buySeconds = Text(p, ov::tag::SEC, u"30");
    f.buyRange = Text(p, ov::tag::RNG, u"1");
    f.buyableShare = Flag(p, ov::tag::BUYP, false);
    f.target = Text(p, ov::tag::TARGET, u"3");
    // A stored type outside the range goes to the nearest end, so 0 becomes 1 and 12 becomes 8.
    // This has to precede HoldValueText, which picks the text and the enabled state from the type.
    f.holdType = static_cast<int>(
        std::clamp<std::int64_t>(p.GetTagInt64(ov::tag::HOLDTP, ov::ToInt(ov::HoldKind::kStepped)),
                                 ov::ToInt(ov::HoldKind::kStepped), ov::ToInt(ov::HoldKind::kFixedPriceAfterTarget)));
    f.holdValue = HoldValueText(p, f.holdType, f.holdValueEnabled, false);
    f.stop = Text(p, ov::tag::CUT, u"-3");
    f.firstSellShare = Text(p, ov::tag::TARGETBJ, u"50");
    f.sellCount = Text(p, ov::tag::SCNT, u"10");
    f.sellSeconds = Text(p, ov::tag::SSEC, u"30");

    f.buySound = Flag(p, ov::tag::BUYSD, true);
    f.sellSound = Flag(p, ov::tag::SELLSD, true);
    f.alarmSound = Flag(p, ov::tag::ALARMSD, true);
    f.buyConfirm = Flag(p, ov::tag::BUYCF, true);
    f.sellConfirm = Flag(p, ov::tag::SELLCF, true);
    f.modifyConfirm = Flag(p, ov::tag::MODIFYCF, true);
    f.cancelConfirm = Flag(p, ov::tag::CANCLECF, true);
    return f;
}

void ApplySettings(const SettingsFields& f, ov::Packet& p)
{
    // Typed text goes in as free text: what the user types cannot add or hide a tag.
    auto text = [&p](std::string_view key, const std::u16string& v) { p.SetFreeTag(key, v); };
    auto flag = [&p](std::string_view key, bool on) { p.SetTagInt64(key, on ? 1 : 0); };

    text(ov::tag::OVE_ID, f.loginId);
    // The login and certificate passwords stay in the packet only with automatic login on. Turning
    // it off removes both keys, so earlier values do not remain.
    if (f.autoLogin) {
        text(ov::tag::OVE_PWD, f.loginPassword);
        text(ov::tag::OVE_CERT, f.certPassword);
    } else {
        p.RemoveTag(ov::tag::OVE_PWD);
        p.RemoveTag(ov::tag::OVE_CERT);
    }
    text(ov::tag::ACCT, f.account);
    text(ov::tag::ACCTPWD, f.accountPassword);
    flag(ov::tag::OVE_AUTOLOGIN, f.autoLogin);

    p.SetTagInt64(ov::tag::WP, f.amountKind);
    // Only the chosen kind's key is written. The other key keeps its earlier value, which
    // AmountText shows when the user switches back.
    text(f.amountKind == 1 ? ov::tag::BJ : ov::tag::WON, f.amount);
    text(ov::tag::CNT, f.buyCount);
    text(ov::tag::SEC, f.buySeconds);
    text(ov::tag::TARGET, f.target);
    flag(ov::tag::BUYP, f.buyableShare);
    p.SetTagInt64(ov::tag::HOLDTP, f.holdType);
    // The sign is forced, so 3 and -3 are both written as -3.00. For other types the edit holds
    // "-", which is no value to store, so the key is dropped.
    if (TakesHoldValue(f.holdType))
        p.SetTag(ov::tag::HOLDV, ov::FormatFixed2(-std::fabs(ov::ParseDouble(f.holdValue)), false));
    else
        p.RemoveTag(ov::tag::HOLDV);
    text(ov::tag::CUT, f.stop);
    text(ov::tag::TARGETBJ, f.firstSellShare);
    text(ov::tag::SCNT, f.sellCount);
    text(ov::tag::RNG, f.buyRange);
    text(ov::tag::SSEC, f.sellSeconds);

    flag(ov::tag::BUYSD, f.buySound);
    flag(ov::tag::SELLSD, f.sellSound);
    flag(ov::tag::ALARMSD, f.alarmSound);
    flag(ov::tag::BUYCF, f.buyConfirm);
    flag(ov::tag::SELLCF, f.sellConfirm);
    flag(ov::tag::MODIFYCF, f.modifyConfirm);
    flag(ov::tag::CANCLECF, f.cancelConfirm);
}

FilteredText FilterSettingsKey(SettingsEdit edit, std::u16string_view text, bool percent, bool selectOne)
{
    FilteredText out;
    // Puts the held number into the reply and also returns it, so that the Count case can test it.
    // With bounds 1 and 999, a typed 1500 becomes 999.
    auto clamped = [&](std::int64_t lo, std::int64_t hi) {
        const std::int64_t n = std::clamp(ov::ParseInt64(text), lo, hi);
        out.text = ov::FormatNumberWithCommas(n, false);
        out.caretToEnd = true;
        return n;
    };
    switch (edit) {
    case SettingsEdit::Amount:
        if (percent)
            clamped(1, 100);
        else {
            out.text = WithSeparators(text);
            out.caretToEnd = true;
        }
        break;
    case SettingsEdit::Count:
        // A typed 0 is raised to 1. With `selectOne` that 1 comes back selected, so the next digit
        // replaces it and does not follow it.
        out.selectAll = clamped(1, 999) == 1 && selectOne;
        break;
    case SettingsEdit::Share:
        clamped(0, 100);
        break;
    case SettingsEdit::SignedValue:
        out.text = std::u16string(text);
        // Drops one character at most: "-3x" becomes "-3". Accepted text is returned unchanged
        // with caretToEnd false, so the view need not move the caret.
        if (!out.text.empty() &&
            std::u16string_view(u"0123456789-.").find(out.text.back()) == std::u16string_view::npos) {
            out.text.pop_back();
            out.caretToEnd = true;
        }
        break;
    }
    return out;
}

}  // namespace ovui
