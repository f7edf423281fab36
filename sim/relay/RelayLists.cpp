// The relay server's answers to the stock-list pane and its neighbours, from the member's
// fixture files: a category list is the fixture's stock packets of that category (or of the
// codes the request names), then the end packet 3014 with END and DT. While a market plays, it
// answers the category lists and the indexes itself.
#include <algorithm>
#include <sstream>
#include <vector>

#include "sim/relay/RelayServer.h"

namespace {

std::string El(const std::string& tag, const std::string& value)
{
    return "<" + tag + ">" + value + "</" + tag + ">";
}

std::vector<std::string> Split(const std::string& text, char by)
{
    std::vector<std::string> out;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, by)) {
        if (!piece.empty() && piece.back() == '\r')
            piece.pop_back();
        if (!piece.empty())
            out.push_back(piece);
    }
    return out;
}

// "IDX|<PKT>...</PKT>" -> (IDX, the packet with GBN `kind` in front of its tags).
bool CategoryLine(const std::string& line, int& idx, std::string& packet)
{
    const auto bar = line.find('|');
    if (bar == std::string::npos || line.compare(bar + 1, 5, "<PKT>") != 0)
        return false;
    idx = std::atoi(line.substr(0, bar).c_str());
    packet = line.substr(bar + 1 + 5);
    return true;
}

}  // namespace

void RelayServer::HandleLists(Session& s, int member, int kind, const std::string& text, bool marketPlays)
{
    switch (kind) {
    case 3014: {
        if (marketPlays)
            break;  // the market lists its own stocks
        const int idx = std::atoi(Tag(text, "IDX").value_or("0").c_str());
        const std::string gbn = "<PKT>" + El("GBN", std::to_string(idx));
        const auto lines = Split(MemberFile(member, "categories.txt"), '\n');
        const bool byCodes = idx == 3009 || idx == 3010 || idx == 3020;
        if (byCodes) {
            // A watch-list group names its codes with ',', the alarm and close-price lists with '|'.
            std::string codes = Tag(text, "SHCODES").value_or("");
            std::replace(codes.begin(), codes.end(), '|', ',');
            for (const std::string& code : Split(codes, ',')) {
                for (const std::string& line : lines) {
                    int at = 0;
                    std::string rest;
                    if (CategoryLine(line, at, rest) && at == 0 && Tag(line, "SHCODE") == code)
                        Send(s, gbn + rest);
                }
            }
        } else {
            for (const std::string& line : lines) {
                int at = 0;
                std::string rest;
                if (CategoryLine(line, at, rest) && at == idx)
                    Send(s, gbn + rest);
            }
        }
        Send(s, "<PKT>" + El("GBN", "3014") + El("END", "1") + El("DT", Now()) + "</PKT>");
        break;
    }
    case 3023: {
        if (Tag(text, "IDX") != "3009")
            break;
        const std::string data = Tag(text, "DATA").value_or("");
        {
            std::lock_guard l(lock_);
            groups_[member] = data;
        }
        Send(s, "<PKT>" + El("GBN", "3023") + El("IDX", "3009") + El("DATA", data) + "</PKT>");
        break;
    }
    case 3024: {
        std::string data;
        const std::string day = Now().substr(0, 8);
        for (const std::string& code : Split(Tag(text, "SHCODES").value_or(""), '|'))
            data += code + "|" + day + "\n";
        if (!data.empty())
            Send(s, "<PKT>" + El("GBN", "3024") + El("DATA", data) + "</PKT>");
        break;
    }
    case 3010: {
        // A registration gets the next sequence number (a removal names SHCODE "DEL": no answer).
        const std::string code = Tag(text, "SHCODE").value_or("");
        if (code.empty() || code == "DEL")
            break;
        std::string seq = Tag(text, "SEQ").value_or("0");
        if (seq == "0" || seq.empty()) {
            std::lock_guard l(lock_);
            seq = std::to_string(nextAlarmSeq_++);
        }
        Send(s, "<PKT>" + El("GBN", "3010") + El("SEQ", seq) + El("SHCODE", code) + El("DT", Now()) +
                    El("PRC", Tag(text, "PRC").value_or("0")) + El("DT1", Now()) +
                    El("PRC1", Tag(text, "PRC1").value_or("0")) + "</PKT>");
        break;
    }
    case 3021: {
        if (marketPlays)
            break;  // the market answers with its own indexes
        const auto codes = Split(Tag(text, "UPCODES").value_or(""), '|');
        for (const std::string& line : Split(MemberFile(member, "indexes.txt"), '\n')) {
            const auto bar = line.find('|');
            if (bar == std::string::npos)
                continue;
            const std::string upcode = line.substr(0, bar);
            for (const std::string& c : codes)
                if (c == upcode)
                    Send(s, "<PKT>" + El("GBN", "2002") + El("RES", "JISU") + El("UPCODE", upcode) +
                                El("DATA", line.substr(bar)) + "</PKT>");
        }
        break;
    }
    default:
        break;  // 3026 (memo) and the rest are recorded only
    }
}
