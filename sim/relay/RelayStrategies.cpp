#include "sim/relay/RelayStrategies.h"

#include "sim/base/PacketText.h"

std::optional<std::string> RelayStrategies::Push(int member, const std::string& text)
{
    const std::string idx = simpacket::Tag(text, "IDX").value_or("");
    const char* push = idx == "5" ? "5002" : idx == "6" ? "5003" : idx == "7" ? "5004" : nullptr;
    // Every tag but the kind, wherever the kind stands: a packet whose GBN was set again (the
    // buy the engine turns into a sell rule's registration) has it after its other tags.
    const auto gbn = text.find("<GBN>");
    const auto gbnEnd = text.find("</GBN>");
    const auto end = text.rfind("</PKT>");
    if (!push || text.rfind("<PKT>", 0) != 0 || gbn == std::string::npos || gbnEnd == std::string::npos ||
        end == std::string::npos || end < gbnEnd)
        return std::nullopt;
    std::string tags = text.substr(5, end - 5);
    tags.erase(gbn - 5, gbnEnd + 6 - gbn);
    const bool added = simpacket::Tag(text, "PROC") == "1";
    if (added || !simpacket::Tag(text, "SEQ")) {
        std::string seq = simpacket::Tag(text, "SEQNO").value_or("");
        if (added) {
            std::lock_guard lock(lock_);
            // Numbered above what the fixtures' strategies use.
            int& next = nextSeq_[member];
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
    return std::string("<PKT><GBN>") + push + "</GBN>" + tags + "</PKT>";
}
