#include "ui/popups/RegistrationForm.h"

#include <algorithm>

#include "common/numbers/NumberText.h"

namespace ovui {

std::int32_t RegistrationForm::FirstSellQty() const
{
    return static_cast<std::int32_t>(static_cast<double>(Int(kFirstSell) * Int(kQty)) / 100.0);
}

void RegistrationForm::KeyUp(int id)
{
    switch (id) {
    case kQty:
        SetCommas(kQty, Int(kQty));
        Recompute(0);
        break;
    case kFirstSell:
        SetCommas(id, std::clamp<std::int64_t>(Int(id), 0, 100));
        Recompute(2);
        break;
    case kSellSplits:
    case kSellSec:
        ClampCount(id, false);
        break;
    default:
        break;
    }
}

void RegistrationForm::Arrow(int arrow, int delta)
{
    switch (arrow) {
    case 132:
        StepCount(kQty, delta);
        Recompute(0);
        break;
    case 137:
        StepPercent(kTarget, delta, 0.5);
        break;
    case 138:
        StepPercent(kStop, delta, 0.5);
        break;
    case 139:
        SetCommas(kFirstSell, std::clamp<std::int64_t>(Int(kFirstSell) + StepOf<std::int64_t>(delta, 5), 0, 100));
        Recompute(2);
        break;
    case 140:
        StepCount(kSellSplits, delta);
        break;
    case 141:
        StepCount(kSellSec, delta);
        break;
    default:
        break;
    }
}

void RegistrationForm::FocusLost(int id)
{
    if (id == kTarget || id == kStop)
        SignRules(kTarget, kStop);
}

void RegistrationForm::WriteSellSide(int holdType, bool fixedHold)
{
    p_.SetTagInt64("HOLDTP", holdType);
    if (holdType == 3 || holdType == 7)
        p_.SetTag("HOLDV", ov::FormatFixed2(Decimal(kHold), false));
    else if (fixedHold && (holdType == 4 || holdType == 8))
        p_.SetTagInt64("HOLDV", Int(kHold));
    p_.SetTag("CUT", ov::FormatFixed2(Decimal(kStop), false));
    p_.SetTag("TARGET", ov::FormatFixed2(Decimal(kTarget), false));
    p_.SetTagInt64("TARGETBJ", Int(kFirstSell));
    p_.SetTagInt64("SCNT", Int(kSellSplits));
    p_.SetTagInt64("SSEC", Int(kSellSec));
}

}  // namespace ovui
