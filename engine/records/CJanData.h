#pragma once
// One holding of the account as the engine keeps it: the holding record both programs share
// (common/records/AccountRecords.h), whose line the user interface reads field by field, and the
// link to its sell rule. The strategy manager owns it and uses it on its own lock.
#include "common/records/AccountRecords.h"

namespace ove {

struct MMSTG;

struct CJanData : ov::BasicJanData<char> {
    MMSTG* rule = nullptr;  // non-owning; cleared by the manager before the rule goes
};

}  // namespace ove
