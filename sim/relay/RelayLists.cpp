/*
 * Answers a member's list packets from the fixture files and from the lists the member has
 * changed. Handle first brings in the member's kept lists, then the command table picks the one
 * method that builds the answer and sends it through the request's reply. A method that changes a
 * list updates the maps and writes the files under one hold of lock_, then replies after letting
 * go. LoginTags reads the same maps to give the lists at logon.
 */
#include "sim/relay/RelayLists.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "sim/base/PacketText.h"
#include "sim/relay/MemberFiles.h"

namespace {

// Empty pieces are dropped and a trailing '\r' is cut, so "A,,B" by ',' gives A and B, and files
// with either line ending read alike. Positions are therefore not preserved when a field is empty.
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
    // Skips the bar and the five characters of "<PKT>", because the caller puts its own opening
    // and GBN in front. For "0|<PKT><SHCODE>..." the bar is at 1 and the packet starts at 7.
    packet = line.substr(bar + 1 + 5);
    return true;
}

// The groups' lines "SRT|SEQ|GRP|SHCODES" with a number of the server's for each group the user
// made (SEQ 0 or empty): one above the highest number of the list.
std::string NumberNewGroups(const std::string& data)
{
    // Two passes, since the highest number has to be known before the first new one is given. SEQs
    // 3, 0, 7 and empty become 3, 8, 7 and 9.
    std::vector<std::vector<std::string>> rows;
    long highest = 0;
    for (const std::string& line : Split(data, '\n')) {
        std::vector<std::string> fields;
        std::size_t from = 0;
        // Cut by hand because Split would drop an empty SEQ and shift the fields after it. Only
        // the first three bars cut, so the fourth field keeps further bars of its own.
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
        // A row with fewer than four fields has no SEQ to fill and passes through unchanged.
        if (fields.size() == 4 && std::atol(fields[1].c_str()) <= 0)
            fields[1] = std::to_string(++highest);
        for (std::size_t i = 0; i < fields.size(); ++i)
            out += (i ? "|" : "") + fields[i];
        out += "\n";
    }
    return out;
}

}  // namespace

// Handle searches this table by kind; a kind without a row gets no answer.
const RelayLists::Command RelayLists::kCommands[] = {
    {3014, &RelayLists::Categories}, {3023, &RelayLists::GroupsEcho}, {4000, &RelayLists::Notice},
    {3024, &RelayLists::Refresh},    {3010, &RelayLists::Alarm},      {3009, &RelayLists::Group},
    {3020, &RelayLists::ClosePrice}, {3021, &RelayLists::Indexes},
};

RelayLists::RelayLists(const MemberFiles& files) : files_(files) {}

void RelayLists::Handle(int member, int kind, const std::string& text, bool marketPlays, const Reply& reply)
{
    {
        // Loading comes before any command, so a change is made on top of the lists from the last
        // run and the save after it does not overwrite them with less. The block ends before the
        // dispatch because the commands take lock_ themselves.
        std::lock_guard l(lock_);
        LoadKept(member);
    }
    for (const Command& command : kCommands)
        if (command.kind == kind)
            return (this->*command.answer)(Request{member, text, marketPlays, reply});
}

// Sends the matching fixture lines as packets whose GBN is the requested IDX, then one closing
// 3014. For 3009, 3010 and 3020 the request names the stocks, and they are looked up among the
// lines with IDX 0; any other IDX picks the lines that carry that number.
void RelayLists::Categories(const Request& r)
{
    if (r.marketPlays)
        return;  // the market lists its own stocks
    const int idx = std::atoi(simpacket::Tag(r.text, "IDX").value_or("0").c_str());
    const std::string gbn = "<PKT>" + simpacket::Element("GBN", std::to_string(idx));
    const auto lines = Split(files_.Fixture(r.member, "categories.txt"), '\n');
    const bool byCodes = idx == 3009 || idx == 3010 || idx == 3020;
    if (byCodes) {
        // A watch-list group names its codes with ',', the alarm and close-price lists with '|'.
        std::string codes = simpacket::Tag(r.text, "SHCODES").value_or("");
        std::replace(codes.begin(), codes.end(), '|', ',');
        // The codes are the outer loop, so the stocks go out in the order of the request, not of
        // the file.
        for (const std::string& code : Split(codes, ',')) {
            for (const std::string& line : lines) {
                int at = 0;
                std::string rest;
                if (CategoryLine(line, at, rest) && at == 0 && simpacket::Tag(line, "SHCODE") == code)
                    r.reply(gbn + rest);
            }
        }
    } else {
        for (const std::string& line : lines) {
            int at = 0;
            std::string rest;
            if (CategoryLine(line, at, rest) && at == idx)
                r.reply(gbn + rest);
        }
    }
    // Sent even when no line matched, so an empty list still gets its end.
    r.reply("<PKT>" + simpacket::Element("GBN", "3014") + simpacket::Element("END", "1") +
            simpacket::Element("DT", simpacket::Now()) + "</PKT>");
}

void RelayLists::GroupsEcho(const Request& r)
{
    if (simpacket::Tag(r.text, "IDX") != "3009")
        return;
    // The text replaces the member's whole list. The echo carries the numbered version, which is
    // how the sender learns the SEQ of a new group.
    const std::string data = NumberNewGroups(simpacket::Tag(r.text, "DATA").value_or(""));
    {
        std::lock_guard l(lock_);
        groups_[r.member] = data;
        SaveKept(r.member);
    }
    r.reply("<PKT>" + simpacket::Element("GBN", "3023") + simpacket::Element("IDX", "3009") +
            simpacket::Element("DATA", data) + "</PKT>");
}

void RelayLists::Notice(const Request& r)
{
    // The service's notice, when the member has one: plain text, so no markup can come of it.
    const std::string notice = files_.Fixture(r.member, "notice.txt");
    if (notice.empty())
        return;
    std::string safe;
    // Each angle bracket becomes a three-byte sequence without one, and other bytes are copied
    // singly, so multi-byte characters come through whole.
    for (char c : notice)
        safe += c == '<' ? std::string("\xEF\xBC\x9C") : c == '>' ? std::string("\xEF\xBC\x9E") : std::string(1, c);
    r.reply("<PKT>" + simpacket::Element("GBN", "4000") + simpacket::Element("MSG", safe) + "</PKT>");
}

void RelayLists::Refresh(const Request& r)
{
    if (r.marketPlays)
        return;  // the market sends its stocks' strips
    std::string data;
    const std::string day = simpacket::Now().substr(0, 8);
    // One line per code, so "A|B" gives "A|day" and "B|day"; with no codes data stays empty and
    // nothing is sent.
    for (const std::string& code : Split(simpacket::Tag(r.text, "SHCODES").value_or(""), '|'))
        data += code + "|" + day + "\n";
    if (!data.empty())
        r.reply("<PKT>" + simpacket::Element("GBN", "3024") + simpacket::Element("DATA", data) + "</PKT>");
}

void RelayLists::Alarm(const Request& r)
{
    // A registration gets the next sequence number and is kept; a removal names SHCODE "DEL" and
    // the record's SEQ, and has no answer.
    const std::string code = simpacket::Tag(r.text, "SHCODE").value_or("");
    std::string seq = simpacket::Tag(r.text, "SEQ").value_or("0");
    if (code == "DEL") {
        std::lock_guard l(lock_);
        auto& kept = alarms_[r.member];
        // The records are keyed by code but a removal knows only the SEQ, so the front field of
        // each line is compared. The loop has to end after the erase, which invalidates the
        // iterator.
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->second.substr(0, it->second.find('|')) == seq) {
                kept.erase(it);
                break;
            }
        SaveKept(r.member);
        return;
    }
    if (code.empty())
        return;
    const std::string now = simpacket::Now(), prc = simpacket::Tag(r.text, "PRC").value_or("0"),
                      prc1 = simpacket::Tag(r.text, "PRC1").value_or("0");
    {
        std::lock_guard l(lock_);
        // Only a missing, empty or "0" SEQ takes a new number; another value is kept, so a record
        // can be changed under its old number. The counter is shared by the members, hence the
        // lock.
        if (seq == "0" || seq.empty())
            seq = std::to_string(nextAlarmSeq_++);
        // Fields are SEQ|SHCODE|DT|PRC|DT1|PRC1, the layout LoadKept parses. A second alarm for
        // the same code replaces the first.
        alarms_[r.member][code] = seq + "|" + code + "|" + now + "|" + prc + "|" + now + "|" + prc1;
        SaveKept(r.member);
    }
    r.reply("<PKT>" + simpacket::Element("GBN", "3010") + simpacket::Element("SEQ", seq) +
            simpacket::Element("SHCODE", code) + simpacket::Element("DT", now) + simpacket::Element("PRC", prc) +
            simpacket::Element("DT1", now) + simpacket::Element("PRC1", prc1) + "</PKT>");
}

void RelayLists::Group(const Request& r)
{
    // One group's new code list: kept in the member's group lines (SRT|SEQ|GRP|SHCODES) and echoed.
    const std::string seq = simpacket::Tag(r.text, "SEQ").value_or("0"),
                      codes = simpacket::Tag(r.text, "SHCODES").value_or("");
    std::string srt = "0", grp = simpacket::Tag(r.text, "GRP").value_or("");
    {
        std::lock_guard l(lock_);
        auto found = groups_.find(r.member);
        // Until the member's groups first change they exist only in the fixture, so the first
        // change copies that whole list into groups_ and later ones build on the copy.
        std::string lines = found != groups_.end() ? found->second : files_.Fixture(r.member, "groups.txt");
        std::string out;
        bool kept = false;
        for (const std::string& line : Split(lines, '\n')) {
            std::vector<std::string> f = Split(line + "|", '|');
            // Pads a row that has no codes yet: "1|5|Tech" splits into three fields, and the
            // fourth must exist before it is read or set.
            f.resize(4);
            if (f[1] == seq) {
                // The row's own SRT goes into the echo; a group not found keeps the "0" set above.
                srt = f[0];
                f[3] = codes;
                kept = true;
            }
            out += f[0] + "|" + f[1] + "|" + f[2] + "|" + f[3] + "\n";
        }
        // An unknown SEQ becomes a new row at the end, as "0|9|Tech|A,B" for SEQ 9.
        if (!kept)
            out += srt + "|" + seq + "|" + grp + "|" + codes + "\n";
        groups_[r.member] = out;
        SaveKept(r.member);
    }
    r.reply("<PKT>" + simpacket::Element("GBN", "3009") + simpacket::Element("SEQ", seq) +
            simpacket::Element("SRT", srt) + simpacket::Element("GRP", grp) + simpacket::Element("SHCODES", codes) +
            "</PKT>");
}

void RelayLists::ClosePrice(const Request& r)
{
    // A close-price stock added at SRT, or removed with FLAG "DEL"; kept and echoed.
    const std::string code = simpacket::Tag(r.text, "SHCODE").value_or("");
    if (code.empty())
        return;
    const bool remove = simpacket::Tag(r.text, "FLAG").value_or("") == "DEL";
    {
        std::lock_guard l(lock_);
        auto& kept = closePrices_[r.member];
        // Runs for an addition too, so a code is listed at most once and adding it again moves it
        // to the end with its new SRT and day.
        std::erase_if(kept, [&](const std::string& line) { return line.substr(0, line.find('|')) == code; });
        if (!remove)
            kept.push_back(code + "|" + simpacket::Tag(r.text, "SRT").value_or("0") + "|" +
                           simpacket::Now().substr(0, 8));
        SaveKept(r.member);
    }
    r.reply("<PKT>" + simpacket::Element("GBN", "3020") + simpacket::Element("SHCODE", code) +
            simpacket::Element("SRT", simpacket::Tag(r.text, "SRT").value_or("0")) +
            (remove ? simpacket::Element("FLAG", "DEL") : std::string()) + "</PKT>");
}

void RelayLists::Indexes(const Request& r)
{
    if (r.marketPlays)
        return;  // the market answers with its own indexes
    const auto codes = Split(simpacket::Tag(r.text, "UPCODES").value_or(""), '|');
    // Answers follow the order of the file, one packet per match. DATA keeps the leading bar:
    // "AB|1|2" gives UPCODE "AB" and DATA "|1|2".
    for (const std::string& line : Split(files_.Fixture(r.member, "indexes.txt"), '\n')) {
        const auto bar = line.find('|');
        if (bar == std::string::npos)
            continue;
        const std::string upcode = line.substr(0, bar);
        for (const std::string& c : codes)
            if (c == upcode)
                r.reply("<PKT>" + simpacket::Element("GBN", "2002") + simpacket::Element("RES", "JISU") +
                        simpacket::Element("UPCODE", upcode) + simpacket::Element("DATA", line.substr(bar)) + "</PKT>");
    }
}

// Appends the member's alarm and close-price lines to the two strings, in the form both the files
// and the login use. The caller must hold lock_.
void RelayLists::KeptLines(int member, std::string& alarms, std::string& closes) const
{
    if (auto a = alarms_.find(member); a != alarms_.end())
        for (const auto& [code, line] : a->second)
            alarms += line + "\n";
    if (auto c = closePrices_.find(member); c != closePrices_.end())
        for (const std::string& line : c->second)
            closes += line + "\n";
}

void RelayLists::LoadKept(int member)
{
    // The insert succeeds only the first time, so the files are read once per member and memory
    // leads from then on. The caller must hold lock_.
    if (!files_.Keeps() || !keptLoaded_.insert(member).second)
        return;
    if (const std::string groups = files_.Kept(member, "groups.txt"); !groups.empty() && !groups_.count(member))
        groups_[member] = groups;
    for (const std::string& line : Split(files_.Kept(member, "alarms.txt"), '\n')) {
        // SEQ|SHCODE|DT|PRC|DT1|PRC1: by code, the numbers going on above the highest kept.
        const auto bar = line.find('|');
        // A missing first bar carries over into bar2, so the one test below covers both. In
        // "7|A|..." the bars are at 1 and 3 and the code between them is "A".
        const auto bar2 = bar == std::string::npos ? bar : line.find('|', bar + 1);
        if (bar2 == std::string::npos)
            continue;
        alarms_[member][line.substr(bar + 1, bar2 - bar - 1)] = line;
        // A kept SEQ of 7 moves the counter to at least 8, and max keeps a lower one from pulling
        // it back.
        nextAlarmSeq_ = std::max(nextAlarmSeq_, std::atoi(line.substr(0, bar).c_str()) + 1);
    }
    auto& closes = closePrices_[member];
    if (closes.empty())
        closes = Split(files_.Kept(member, "closes.txt"), '\n');
}

// Writes the member's lists as they stand in memory; the caller must hold lock_. Groups are
// written only when groups_ has an entry, so an alarm change does not turn fixture groups into
// kept ones.
void RelayLists::SaveKept(int member) const
{
    if (!files_.Keeps())
        return;
    if (auto g = groups_.find(member); g != groups_.end())
        files_.Keep(member, "groups.txt", g->second);
    std::string alarms, closes;
    KeptLines(member, alarms, closes);
    // Written even when empty, as that is how removing the last entry survives a restart.
    files_.Keep(member, "alarms.txt", alarms);
    files_.Keep(member, "closes.txt", closes);
}

std::string RelayLists::LoginTags(int member)
{
    std::string groups, alarms, closes;
    {
        std::lock_guard l(lock_);
        // A logon can come before the member's first command, so the kept lists are loaded here
        // too.
        LoadKept(member);
        if (auto g = groups_.find(member); g != groups_.end())
            groups = g->second;
        KeptLines(member, alarms, closes);
    }
    if (groups.empty())
        groups = files_.Fixture(member, "groups.txt");
    // The login's groups are "SEQ|SRT|GRP|SHCODES", the group list's "SRT|SEQ|GRP|SHCODES".
    std::string mys;
    for (const std::string& line : Split(groups, '\n')) {
        std::vector<std::string> f = Split(line + "|", '|');
        f.resize(4);
        // Swaps the first two fields: "2|5|Tech|A,B" goes out as "5|2|Tech|A,B".
        mys += f[1] + "|" + f[0] + "|" + f[2] + "|" + f[3] + "\n";
    }
    std::string out;
    // An empty list leaves its tag out altogether, so a member without lists gets an empty string.
    if (!mys.empty())
        out += simpacket::Element("MYS", mys);
    if (!alarms.empty())
        out += simpacket::Element("ALM", alarms);
    if (!closes.empty())
        out += simpacket::Element("JONGA", closes);
    return out;
}
