// The relay server's answers to the stock-list pane and its neighbours, from the member's
// fixture files: a category list is the fixture's stock packets of that category (or of the
// codes the request names), then the end packet 3014 with END and DT. While a market plays, it
// answers the category lists and the indexes itself.
#include <algorithm>
#include <fstream>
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

// The groups' lines "SRT|SEQ|GRP|SHCODES" with a number of the server's for each group the user
// made (SEQ 0 or empty): one above the highest number of the list.
std::string NumberNewGroups(const std::string& data)
{
    std::vector<std::vector<std::string>> rows;
    long highest = 0;
    for (const std::string& line : Split(data, '\n')) {
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (int i = 0; i < 3; ++i) {
            const std::size_t bar = line.find('|', from);
            if (bar == std::string::npos)
                break;
            fields.push_back(line.substr(from, bar - from));
            from = bar + 1;
        }
        fields.push_back(line.substr(from));
        if (fields.size() == 4)
            highest = std::max(highest, std::atol(fields[1].c_str()));
        rows.push_back(std::move(fields));
    }
    std::string out;
    for (auto& fields : rows) {
        if (fields.size() == 4 && std::atol(fields[1].c_str()) <= 0)
            fields[1] = std::to_string(++highest);
        for (std::size_t i = 0; i < fields.size(); ++i)
            out += (i ? "|" : "") + fields[i];
        out += "\n";
    }
    return out;
}

std::string ReadKept(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Written beside and renamed over the old file, so a stop in the middle never leaves half a list.
void WriteKept(const std::filesystem::path& file, const std::string& text)
{
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out)
            return;
    }
    std::filesystem::rename(part, file, ec);
}

}  // namespace

void RelayServer::KeptLines(int member, std::string& alarms, std::string& closes) const
{
    if (auto a = alarms_.find(member); a != alarms_.end())
        for (const auto& [code, line] : a->second)
            alarms += line + "\n";
    if (auto c = closePrices_.find(member); c != closePrices_.end())
        for (const std::string& line : c->second)
            closes += line + "\n";
}

void RelayServer::LoadKeptLists(int member)
{
    if (options_.keepFolder.empty() || !keptLoaded_.insert(member).second)
        return;
    const std::filesystem::path folder = options_.keepFolder / std::to_string(member);
    if (const std::string groups = ReadKept(folder / "groups.txt"); !groups.empty() && !groups_.count(member))
        groups_[member] = groups;
    for (const std::string& line : Split(ReadKept(folder / "alarms.txt"), '\n')) {
        // SEQ|SHCODE|DT|PRC|DT1|PRC1: by code, the numbers going on above the highest kept.
        const auto bar = line.find('|');
        const auto bar2 = bar == std::string::npos ? bar : line.find('|', bar + 1);
        if (bar2 == std::string::npos)
            continue;
        alarms_[member][line.substr(bar + 1, bar2 - bar - 1)] = line;
        nextAlarmSeq_ = std::max(nextAlarmSeq_, std::atoi(line.substr(0, bar).c_str()) + 1);
    }
    auto& closes = closePrices_[member];
    if (closes.empty())
        closes = Split(ReadKept(folder / "closes.txt"), '\n');
}

void RelayServer::SaveKeptLists(int member) const
{
    if (options_.keepFolder.empty())
        return;
    const std::filesystem::path folder = options_.keepFolder / std::to_string(member);
    if (auto g = groups_.find(member); g != groups_.end())
        WriteKept(folder / "groups.txt", g->second);
    std::string alarms, closes;
    KeptLines(member, alarms, closes);
    WriteKept(folder / "alarms.txt", alarms);
    WriteKept(folder / "closes.txt", closes);
}

void RelayServer::HandleLists(Session& s, int member, int kind, const std::string& text, bool marketPlays)
{
    {
        std::lock_guard l(lock_);
        LoadKeptLists(member);
    }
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
        const std::string data = NumberNewGroups(Tag(text, "DATA").value_or(""));
        {
            std::lock_guard l(lock_);
            groups_[member] = data;
            SaveKeptLists(member);
        }
        Send(s, "<PKT>" + El("GBN", "3023") + El("IDX", "3009") + El("DATA", data) + "</PKT>");
        break;
    }
    case 4000: {
        // The service's notice, when the member has one: plain text, so no markup can come of it.
        std::string notice = MemberFile(member, "notice.txt");
        if (notice.empty())
            break;
        std::string safe;
        for (char c : notice)
            safe += c == '<' ? std::string("\xEF\xBC\x9C") : c == '>' ? std::string("\xEF\xBC\x9E") : std::string(1, c);
        Send(s, "<PKT>" + El("GBN", "4000") + El("MSG", safe) + "</PKT>");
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
        // A registration gets the next sequence number and is kept; a removal names SHCODE "DEL"
        // and the record's SEQ, and has no answer.
        const std::string code = Tag(text, "SHCODE").value_or("");
        std::string seq = Tag(text, "SEQ").value_or("0");
        if (code == "DEL") {
            std::lock_guard l(lock_);
            auto& kept = alarms_[member];
            for (auto it = kept.begin(); it != kept.end(); ++it)
                if (it->second.substr(0, it->second.find('|')) == seq) {
                    kept.erase(it);
                    break;
                }
            SaveKeptLists(member);
            break;
        }
        if (code.empty())
            break;
        const std::string now = Now(), prc = Tag(text, "PRC").value_or("0"), prc1 = Tag(text, "PRC1").value_or("0");
        {
            std::lock_guard l(lock_);
            if (seq == "0" || seq.empty())
                seq = std::to_string(nextAlarmSeq_++);
            alarms_[member][code] = seq + "|" + code + "|" + now + "|" + prc + "|" + now + "|" + prc1;
            SaveKeptLists(member);
        }
        Send(s, "<PKT>" + El("GBN", "3010") + El("SEQ", seq) + El("SHCODE", code) + El("DT", now) + El("PRC", prc) +
                    El("DT1", now) + El("PRC1", prc1) + "</PKT>");
        break;
    }
    case 3009: {
        // One group's new code list: kept in the member's group lines (SRT|SEQ|GRP|SHCODES) and
        // echoed.
        const std::string seq = Tag(text, "SEQ").value_or("0"), codes = Tag(text, "SHCODES").value_or("");
        std::string srt = "0", grp = Tag(text, "GRP").value_or("");
        {
            std::lock_guard l(lock_);
            auto found = groups_.find(member);
            std::string lines = found != groups_.end() ? found->second : MemberFile(member, "groups.txt");
            std::string out;
            bool kept = false;
            for (const std::string& line : Split(lines, '\n')) {
                std::vector<std::string> f = Split(line + "|", '|');
                f.resize(4);
                if (f[1] == seq) {
                    srt = f[0];
                    f[3] = codes;
                    kept = true;
                }
                out += f[0] + "|" + f[1] + "|" + f[2] + "|" + f[3] + "\n";
            }
            if (!kept)
                out += srt + "|" + seq + "|" + grp + "|" + codes + "\n";
            groups_[member] = out;
            SaveKeptLists(member);
        }
        Send(s, "<PKT>" + El("GBN", "3009") + El("SEQ", seq) + El("SRT", srt) + El("GRP", grp) + El("SHCODES", codes) +
                    "</PKT>");
        break;
    }
    case 3020: {
        // A close-price stock added at SRT, or removed with FLAG "DEL"; kept and echoed.
        const std::string code = Tag(text, "SHCODE").value_or("");
        if (code.empty())
            break;
        const bool remove = Tag(text, "FLAG").value_or("") == "DEL";
        {
            std::lock_guard l(lock_);
            auto& kept = closePrices_[member];
            std::erase_if(kept, [&](const std::string& line) { return line.substr(0, line.find('|')) == code; });
            if (!remove)
                kept.push_back(code + "|" + Tag(text, "SRT").value_or("0") + "|" + Now().substr(0, 8));
            SaveKeptLists(member);
        }
        Send(s, "<PKT>" + El("GBN", "3020") + El("SHCODE", code) + El("SRT", Tag(text, "SRT").value_or("0")) +
                    (remove ? El("FLAG", "DEL") : std::string()) + "</PKT>");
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

std::string RelayServer::MemberLists(int member)
{
    std::string groups, alarms, closes;
    {
        std::lock_guard l(lock_);
        LoadKeptLists(member);
        if (auto g = groups_.find(member); g != groups_.end())
            groups = g->second;
        KeptLines(member, alarms, closes);
    }
    if (groups.empty())
        groups = MemberFile(member, "groups.txt");
    // The login's groups are "SEQ|SRT|GRP|SHCODES", the group list's "SRT|SEQ|GRP|SHCODES".
    std::string mys;
    for (const std::string& line : Split(groups, '\n')) {
        std::vector<std::string> f = Split(line + "|", '|');
        f.resize(4);
        mys += f[1] + "|" + f[0] + "|" + f[2] + "|" + f[3] + "\n";
    }
    std::string out;
    if (!mys.empty())
        out += El("MYS", mys);
    if (!alarms.empty())
        out += El("ALM", alarms);
    if (!closes.empty())
        out += El("JONGA", closes);
    return out;
}
