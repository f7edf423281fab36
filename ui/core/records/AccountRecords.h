#pragma once
// The account records as the user interface keeps them (common/records/AccountRecords.h in its
// text): a holding of the balance lines, an order or fill, a strategy or trade-log entry, a rule
// event. The engine link owns them; windows read copies of its lists.
#include "common/records/AccountRecords.h"

namespace ovui {

using CJanData = ov::BasicJanData<char16_t>;
using CCheData = ov::BasicCheData<char16_t>;
using CMMData = ov::BasicMMData<char16_t>;
using OV1EVENT = ov::BasicRuleEvent<char16_t>;
using ov::BalanceKey;

}  // namespace ovui
