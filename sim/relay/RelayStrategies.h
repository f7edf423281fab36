// The relay server's answer to the engine's strategy commands (1006 IDX 5 sell rule, 6 automatic
// buy, 7 close-price buy): each change is pushed back to the session that sent it as the change
// push the engine merges (5002, 5003, 5004), with all of the command's own tags. A new strategy (PROC 1)
// always gets the member's next strategy number as SEQ, also when the command carries a SEQ of
// its own: the sell rule the engine registers for an automatic buy is its buy packet, whose SEQ
// is the automatic buy's number, and two strategies must never share one. A change or deletion
// names its strategy by SEQNO, and the pushes that find theirs by SEQ (automatic buys deleted,
// close-price buys) read the same number. An automatic buy that is added or changed is stored with
// the unit quantity its popup shows (UNITQTY = QTY / CNT, at least 1).
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

class RelayStrategies {
public:
    // The change push for the member's strategy command `text`, to go back to the session that
    // sent it; none for a command that has no push.
    std::optional<std::string> Push(int member, const std::string& text);

private:
    std::mutex lock_;
    std::map<int, int> nextSeq_;  // member -> the number of its last new strategy
};
