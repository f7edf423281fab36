#pragma once
// The account records as the engine keeps them (common/records/AccountRecords.h in its text),
// each writing the line the user interface and the relay server read: an order or fill of the
// broker's order list, a strategy-list or trade-log entry, a rule event. The holding is
// engine/records/CJanData.h.
#include "common/records/AccountRecords.h"

namespace ove {

using CCheData = ov::BasicCheData<char>;
using CMMData = ov::BasicMMData<char>;
using CMMEventData = ov::BasicRuleEvent<char>;

}  // namespace ove
