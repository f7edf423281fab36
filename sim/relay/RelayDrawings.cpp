/*
 * Stores chart drawings per member and stock code and sends them back when a chart is asked for.
 * Handlers registered on the relay drive it all: one saves a set, two frame the chart answer and
 * one releases answers held for a stock change. The sets, the held answers and the order setting
 * share lock_, which is let go before anything is pushed to a session.
 */
#include "sim/relay/RelayDrawings.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "sim/base/PacketText.h"
#include "sim/relay/RelayServer.h"

RelayDrawings::RelayDrawings(RelayServer& relay, std::filesystem::path folder)
    : relay_(relay), folder_(std::move(folder))
{
    handlers_[0] = relay_.AddKindHandler(8102, [this](int session, const std::string& text) { Save(session, text); });
    // One handler ahead of the chart answer and one after it; the switch says which one sends.
    handlers_[1] = relay_.AddKindHandler(
        3011, [this](int session, const std::string& text) { OnChartRequest(session, text, true); }, true);
    handlers_[2] = relay_.AddKindHandler(
        3011, [this](int session, const std::string& text) { OnChartRequest(session, text, false); });
    handlers_[3] = relay_.AddKindHandler(3003, [this](int session, const std::string&) { OnStockChange(session); });
}

// The handlers capture this object, so they have to leave the relay before its members are
// destroyed.
RelayDrawings::~RelayDrawings()
{
    for (int id : handlers_)
        relay_.RemoveKindHandler(id);
}

void RelayDrawings::SetOrder(Order order)
{
    std::lock_guard l(lock_);
    order_ = order;
}

bool RelayDrawings::ValidCode(const std::string& code)
{
    if (code.size() != 6)
        return false;
    // The unsigned char matters: isalnum is undefined for the negative values a plain char can
    // hold.
    for (unsigned char c : code)
        if (!std::isalnum(c))
            return false;
    return true;
}

std::filesystem::path RelayDrawings::FileOf(int member, const std::string& code) const
{
    return folder_ / "drawings" / std::to_string(member) / (code + ".txt");
}

void RelayDrawings::Save(int session, const std::string& text)
{
    const int member = relay_.MemberOf(session);
    const std::string code = RelayServer::Tag(text, "SHCODE").value_or("");
    if (member <= 0 || !ValidCode(code))
        return;
    // Each tag of kTags is written, an absent one as an empty element, so a save replaces the
    // whole set and never merges with the old one.
    std::string tags;
    for (const char* tag : kTags)
        tags += simpacket::Element(tag, RelayServer::Tag(text, tag).value_or(""));
    // Held through the file write as well, since two saves of the same stock would use the same
    // ".part" name.
    std::lock_guard l(lock_);
    sets_[{member, code}] = tags;
    if (folder_.empty())
        return;
    const auto file = FileOf(member, code);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written aside and renamed, so a crash never leaves half a set.
    const auto part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << tags;
    }
    std::filesystem::rename(part, file, ec);
}

std::optional<std::string> RelayDrawings::Stored(int member, const std::string& code) const
{
    std::lock_guard l(lock_);
    if (const auto it = sets_.find({member, code}); it != sets_.end())
        return it->second;
    // The code may come straight from a request, so it is checked before it becomes part of a
    // path. Memory was asked first; the file serves sets saved before a restart.
    if (folder_.empty() || !ValidCode(code))
        return std::nullopt;
    std::ifstream in(FileOf(member, code), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string RelayDrawings::Answer(int member, const std::string& request) const
{
    const std::string code = RelayServer::Tag(request, "STKCD").value_or("");
    const std::string tags = Stored(member, code).value_or("");
    return "<PKT>" + simpacket::Element("GBN", "8102") +
           simpacket::Element("CHART_ID", RelayServer::Tag(request, "CHART_ID").value_or("0")) + tags + "</PKT>";
}

void RelayDrawings::OnChartRequest(int session, const std::string& text, bool beforeChart)
{
    if (RelayServer::Tag(text, "MBRDATA").value_or("") != "1")
        return;
    const int member = relay_.MemberOf(session);
    if (member <= 0)
        return;
    Order order;
    {
        // Copied out in a short block because Answer reaches Stored, which takes the same
        // non-recursive mutex.
        std::lock_guard l(lock_);
        order = order_;
    }
    if (order == Order::AfterNextStock) {
        if (!beforeChart) {
            // Built now, before the lock, so a held answer shows the drawings as they were at the
            // request, not at the later stock change.
            const std::string answer = Answer(member, text);
            std::lock_guard l(lock_);
            // Every request is answered, in its turn: a second stock asked before the change
            // gets its answer after the first one's.
            held_[session].push_back(answer);
        }
        return;
    }
    // Both handlers run for each request and exactly one sends. With AfterChart the right side is
    // false, so only the call with beforeChart false pushes.
    if (beforeChart == (order == Order::BeforeChart))
        relay_.PushTo(session, Answer(member, text));
}

void RelayDrawings::OnStockChange(int session)
{
    std::vector<std::string> answers;
    {
        std::lock_guard l(lock_);
        const auto it = held_.find(session);
        if (it == held_.end())
            return;
        // Moved out and erased under the lock, so each held answer is pushed once and the pushes
        // run without it.
        answers = std::move(it->second);
        held_.erase(it);
    }
    for (const std::string& answer : answers)
        relay_.PushTo(session, answer);
}
