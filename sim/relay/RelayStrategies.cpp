#include "sim/relay/RelayStrategies.h"

#include <algorithm>
#include <cstdlib>

#include "sim/base/PacketText.h"

namespace {

// Every "<name>...</name>" of a tag list taken out.
void EraseTag(std::string& tags, const std::string& name)
{
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    for (auto at = tags.find(open); at != std::string::npos; at = tags.find(open)) {
        const auto end = tags.find(close, at);
        if (end == std::string::npos)
            break;
        tags.erase(at, end + close.size() - at);
    }
}

// The shares of one split of an automatic buy, as its popup shows them: QTY / CNT, at least 1
// (no count buys all at once). None when the command names no quantity.
std::optional<long long> UnitQuantity(const std::string& text)
{
    const auto qty = simpacket::Tag(text, "QTY");
    if (!qty)
        return std::nullopt;
    const long long count = std::max(1LL, std::atoll(simpacket::Tag(text, "CNT").value_or("0").c_str()));
    return std::max(1LL, std::atoll(qty->c_str()) / count);
}

}  // namespace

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
    const std::string proc = simpacket::Tag(text, "PROC").value_or("");
    const bool added = proc == "1";
    // The user interface sends an automatic buy's quantity and split count; the unit the engine
    // buys in is the server's to store (without it the engine buys one share a split).
    if (idx == "6" && (added || proc == "2"))
        if (const auto unit = UnitQuantity(text)) {
            EraseTag(tags, "UNITQTY");
            tags += simpacket::Element("UNITQTY", std::to_string(*unit));
        }
    if (added || !simpacket::Tag(text, "SEQ")) {
        std::string seq = simpacket::Tag(text, "SEQNO").value_or("");
        if (added) {
            std::lock_guard lock(lock_);
            // Numbered above what the fixtures' strategies use.
            int& next = nextSeq_[member];
            next = next == 0 ? 1001 : next + 1;
            seq = std::to_string(next);
            // The command's own SEQ (another strategy's number) gives way to the new one.
            EraseTag(tags, "SEQ");
        }
        if (!seq.empty())
            tags += "<SEQ>" + seq + "</SEQ>";
    }
    return std::string("<PKT><GBN>") + push + "</GBN>" + tags + "</PKT>";
}
