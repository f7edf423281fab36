// The relay server's answer to the engine's strategy commands (1006 IDX 5 sell rule, 6 automatic
// buy, 7 close-price buy): each change is pushed back to the session that sent it as the change
// push the engine merges (5002, 5003, 5004), with all of the command's own tags. A new strategy (PROC 1)
// always gets the member's next strategy number as SEQ, also when the command carries a SEQ of
// its own: the sell rule the engine registers for an automatic buy is its buy packet, whose SEQ
// is the automatic buy's number, and two strategies must never share one. A change or deletion
// names its strategy by SEQNO, and the pushes that find theirs by SEQ (automatic buys deleted,
// close-price buys) read the same number.
#include "sim/relay/RelayServer.h"

void RelayServer::HandleStrategy(Session& s, int member, const std::string& text)
{
    const std::string idx = Tag(text, "IDX").value_or("");
    const char* push = idx == "5" ? "5002" : idx == "6" ? "5003" : idx == "7" ? "5004" : nullptr;
    // Every tag but the kind, wherever the kind stands: a packet whose GBN was set again (the
    // buy the engine turns into a sell rule's registration) has it after its other tags.
    const auto gbn = text.find("<GBN>");
    const auto gbnEnd = text.find("</GBN>");
    const auto end = text.rfind("</PKT>");
    if (!push || text.rfind("<PKT>", 0) != 0 || gbn == std::string::npos || gbnEnd == std::string::npos ||
        end == std::string::npos || end < gbnEnd)
        return;
    std::string tags = text.substr(5, end - 5);
    tags.erase(gbn - 5, gbnEnd + 6 - gbn);
    const bool added = Tag(text, "PROC") == "1";
    if (added || !Tag(text, "SEQ")) {
        std::string seq = Tag(text, "SEQNO").value_or("");
        if (added) {
            std::lock_guard lock(lock_);
            // Numbered above what the fixtures' strategies use.
            int& next = nextStrategySeq_[member];
            next = next == 0 ? 1001 : next + 1;
            seq = std::to_string(next);
            // The command's own SEQ (another strategy's number) gives way to the new one.
            for (auto at = tags.find("<SEQ>"); at != std::string::npos; at = tags.find("<SEQ>")) {
                const auto close = tags.find("</SEQ>", at);
                if (close == std::string::npos)
                    break;
                tags.erase(at, close + 6 - at);
            }
        }
        if (!seq.empty())
            tags += "<SEQ>" + seq + "</SEQ>";
    }
    Send(s, std::string("<PKT><GBN>") + push + "</GBN>" + tags + "</PKT>");
}
