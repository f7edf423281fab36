#pragma once
// What the training's strategy popup edits, without its window: the fields loaded from the
// strategy packet, the first-buy amount, and OK's checks in their fixed order. OK checks every
// field first and writes the packet only when all pass, so a refused OK followed by cancel leaves
// the strategy the training reads exactly as it was. No state beyond the fields; GUI thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/packet/Packet.h"
#include "ui/training/TrainingRules.h"

namespace ovui::training {

struct TrainingStrategyForm {
    std::array<std::u16string, kMaxBuys> targets;  // TARGET1..TARGET20 as typed
    int limit = 4;                                 // number of buys selected, 1..20
    int multi = 4;                                 // multiple selected, 1..10
    std::u16string cut, sliceSeconds, sliceCount, seed;
    bool recursive = false;

    static TrainingStrategyForm Load(const ov::Packet& strategy);
    // The first `limit` target edits are shown.
    bool TargetShown(int k) const { return k >= 1 && k <= limit; }
    // deposit / (multi + 1)^(limit - 1); 0 when the power passes 64 bits.
    std::int64_t FirstBuyAmount() const;

    struct Refusal {
        std::u16string message;
        std::u16string title;
    };
    // OK: the checks in order; on success the packet takes every value (and the stop-line edit's
    // text becomes what was written). A refusal leaves the packet untouched.
    std::optional<Refusal> Accept(ov::Packet& strategy);
};

// (multi + 1)^(limit - 1), 1 for limit <= 1; none when it passes 64 bits.
std::optional<std::int64_t> LadderPower(int limit, int multi);

}  // namespace ovui::training
