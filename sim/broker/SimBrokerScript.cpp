/*
 * Turns each complete message the server hands over into the frames to send back, and keeps track
 * of which feed records were asked for. Answer runs on the server's thread: it parses the request,
 * takes the data from an information file, a callback or a reply file, and cuts it into frames.
 * Registrations and key lengths are shared with other threads under mu_, while the callbacks and
 * parts_ have no lock and so must be set before clients connect. Attach has to come before a push
 * can send, and the server must outlive the script, whose destructor still calls it.
 */
#include "sim/broker/SimBrokerScript.h"

#include <iconv.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Takes blanks, line ends and the '#' padding off the end, but only blanks off the front: "
// t0424##" gives "t0424".
std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n' || s.back() == '#'))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.substr(i);
}

// The kind header's length in bytes. An unlisted kind has none, so a reply of kind ' ' is the
// 16-byte TR header followed directly by its data.
std::size_t KindLength(char kind)
{
    switch (kind) {
    case 'A':
        return 10;
    case 'B':
        return 154;
    case 'C':
        return 100;
    case 'D':
        return 226;
    case 'E':
        return 217;
    default:
        return 0;
    }
}

}  // namespace

// Lays the code out in two parts of five around the kind and its length. CSPAT00601 puts "CSPAT"
// at 1 and "00601" at 10, while t0424 fills the second part with "#####". For kind 'D' the length
// 226 goes out high byte first, as 0x00 0xE2.
std::string SimBrokerScript::ReplyHead(const std::string& code, char kind)
{
    const std::size_t k = KindLength(kind);
    std::string h(16, ' ');
    h.replace(1, std::min<std::size_t>(5, code.size()), code.substr(0, 5));
    h[6] = 'T';
    h[7] = kind;
    h[8] = char(k >> 8);
    h[9] = char(k & 0xFF);
    if (code.size() > 5)
        h.replace(10, std::min<std::size_t>(5, code.size() - 5), code.substr(5, 5));
    else
        h.replace(10, 5, "#####");
    h[15] = '#';
    return h + std::string(k, ' ');
}

// A file that can't be opened reads as empty, so callers can't tell a missing file from an empty
// one.
std::string SimBrokerScript::ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return {};
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps empty pieces: "a||b" gives three, a closing separator adds an empty last one, and an empty
// text gives one empty piece. Callers can thus count fields by position.
std::vector<std::string> SimBrokerScript::Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return out;
        start = at + 1;
    }
}

// The result is usable only when ok is set, which happens last; a payload that ends before its
// headers do comes back with ok false, perhaps with some fields filled.
SimTrRequest SimTrRequest::Parse(const std::string& p)
{
    SimTrRequest r;
    if (p.size() < 16)
        return r;
    r.signMarker = std::uint8_t(p[0]);
    r.code = p.substr(1, 5);
    if (p.substr(10, 5) != "#####")
        r.code += p.substr(10, 5);
    while (!r.code.empty() && r.code.back() == ' ')
        r.code.pop_back();
    r.kind = p[7];
    // The length the request itself states decides where the body starts, high byte first: 0x00
    // 0x9A puts it at 16 + 154 = 170.
    const std::size_t k = (std::size_t(std::uint8_t(p[8])) << 8) | std::uint8_t(p[9]);
    if (p.size() < 16 + k)
        return r;
    r.kindHeader = p.substr(16, k);
    r.body = p.substr(16 + k);
    r.ok = true;
    return r;
}

// One reply before it is framed. With nothing but data set it becomes a single uncompressed 'E'
// frame and an 'F'; blockName is sent only for kind 'A' or a zero kind.
struct SimBrokerScript::ReplyScript {
    char kind = 'C';
    std::string blockName = "OutBlock        ";
    int fragments = 1;
    bool compress = false;
    bool silent = false;
    bool end = true;
    std::string message;   // code and text of a 'P' before the data
    std::string sysError;  // code and text of a 'Q' instead of the data
    std::string data;
};

SimBrokerScript::SimBrokerScript(std::filesystem::path dataFolder) : folder_(std::move(dataFolder))
{
    std::istringstream feed(ReadFile(folder_ / "feed.txt"));
    for (std::string line; std::getline(feed, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // A line is code|key|record with a code of three characters. Fields after the third are
        // dropped, so a record can't contain '|'.
        auto f = Split(line, '|');
        if (f.size() < 3 || f[0].size() != 3)
            continue;
        // emplace keeps the first length seen, so the first record of a code decides how
        // registrations for that code are cut into keys.
        keyLengths_.emplace(f[0], int(f[1].size()));
        feed_.emplace_back(f[0], f[1], f[2]);
    }
}

SimBrokerScript::~SimBrokerScript()
{
    // The feeder ends first, since it sends through server_; it may sleep out one more period
    // before it sees stop_. Clearing the handler then waits for a running Answer, so none uses
    // this object afterwards.
    stop_ = true;
    if (feeder_.joinable())
        feeder_.join();
    if (server_)
        server_->SetMessageHandler({});
}

void SimBrokerScript::AnswerTr(const std::string& code, char kind, TrAnswer answer)
{
    // A second answer for the same code replaces the first.
    parts_[code] = {kind, std::move(answer)};
}

void SimBrokerScript::Attach(SimBrokerServer& server)
{
    server_ = &server;
    server.SetMessageHandler([this](const SimMessage& m) { return Answer(m); });
}

std::string SimBrokerScript::Utf8ToCp949(const std::string& utf8)
{
    iconv_t cd = iconv_open("CP949", "UTF-8");
    if (cd == iconv_t(-1))
        return utf8;
    // Room enough for every input: a CP949 character takes at most two bytes and comes from at
    // least one byte of UTF-8. Text that can't be converted is returned as it came.
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size(), outLeft = out.size();
    char* o = out.data();
    const std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (rc == std::size_t(-1))
        return utf8;
    out.resize(out.size() - outLeft);
    return out;
}

// Reads key=value lines over the defaults in `r`; unknown keys are skipped. Only the first '='
// splits, so a value may contain more of them. The file is read at each request, so an edited
// fixture counts from the next one. False for a missing or empty file.
bool SimBrokerScript::LoadReply(const std::string& code, ReplyScript& r) const
{
    // The numbers given for fragments and repeat must be numeric, as std::stoi throws on other
    // text.
    const std::string text = ReadFile(folder_ / "replies" / (code + ".txt"));
    if (text.empty())
        return false;
    std::istringstream in(text);
    int repeat = 1;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "kind")
            r.kind = value.empty() ? ' ' : value[0];
        else if (key == "block")
            r.blockName = (value + std::string(16, ' ')).substr(0, 16);
        else if (key == "fragments")
            r.fragments = std::stoi(value);
        else if (key == "compress")
            r.compress = value == "1";
        else if (key == "silent")
            r.silent = value == "1";
        else if (key == "end")
            r.end = value != "0";
        else if (key == "message")
            r.message = Utf8ToCp949(value);
        else if (key == "syserror")
            r.sysError = Utf8ToCp949(value);
        else if (key == "data")
            r.data += Utf8ToCp949(value);
        else if (key == "repeat")
            repeat = std::stoi(value);
    }
    // Several data lines are joined without a separator, and the whole is then repeated: repeat=3
    // adds two copies to the first. The copy is taken beforehand because r.data grows in the loop.
    std::string once = r.data;
    for (int i = 1; i < repeat; ++i)
        r.data += once;
    return true;
}

int SimBrokerScript::EncryptFlagOf(const std::string& code) const
{
    // New orders arrive as CSPAT00601 but are looked up under CSPAT00600. The flag is the fifth
    // field of the first matching line with ten fields or more; a code not found counts as
    // unencrypted.
    const std::string lookFor = code == "CSPAT00601" ? "CSPAT00600" : code;
    std::istringstream in(ReadFile(folder_ / "trinfo.dat"));
    for (std::string line; std::getline(in, line);) {
        auto f = Split(line, ',');
        if (f.size() >= 10 && Trim(f[0]) == lookFor)
            return std::atoi(Trim(f[4]).c_str());
    }
    return 0;
}

std::vector<SimBrokerServer::Reply> SimBrokerScript::Answer(const SimMessage& m)
{
    if (m.channel == 1 && (m.type == 'A' || m.type == 'B')) {
        OnRegistration(m.type, m.payload);
        return {};
    }
    if (m.channel != 0 || m.type != 'E')
        return {};
    const SimTrRequest req = SimTrRequest::Parse(m.payload);
    if (!req.ok)
        return {};
    const std::uint8_t id = m.requestId;
    // Encrypted requests get encrypted answers, and so does every TR the information encrypts.
    const bool encrypt = (m.firstFlags & 0x10) || EncryptFlagOf(req.code);
    std::vector<SimBrokerServer::Reply> out;
    // Adds one frame to the reply. Only 'E' frames carry the encryption bit 0x10 and the
    // compression bit 0x20; messages, errors and the end frame stay plain whatever the request
    // was.
    auto frame = [&](std::uint8_t fragment, char type, std::string payload, bool compress) {
        std::uint8_t flags = fragment;
        if (type == 'E' && encrypt)
            flags |= 0x10;
        if (type == 'E' && compress)
            flags |= 0x20;
        out.push_back({flags, id, type, std::move(payload)});
    };

    ReplyScript s;
    // The first source that answers wins. A holdings or orders callback that returns false lets
    // the search go on to parts_ and then to the reply file, but a new-order callback that returns
    // false ends it with no frame sent.
    if (req.code == "c0003") {
        // The information files, named by the path the login asks for.
        std::string name = req.body;
        if (auto slash = name.find_last_of('/'); slash != std::string::npos)
            name = name.substr(slash + 1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
            name.pop_back();
        s.kind = ' ';
        s.data = Utf8ToCp949(ReadFile(folder_ / name));
    } else if (req.code == "CSPAT00601" && onNewOrder) {
        s.kind = 'B';
        if (!onNewOrder(req, s.message, s.data))
            return out;
    } else if (req.code == "t0424" && onHoldings && onHoldings(s.data)) {
        s.kind = 'D';
    } else if (req.code == "t0425" && onOrders && onOrders(req, s.data)) {
        s.kind = 'D';
    } else if (auto part = parts_.find(req.code); part != parts_.end() && part->second.answer(req, s.message, s.data)) {
        s.kind = part->second.kind;
    } else if (!LoadReply(req.code, s)) {
        std::fprintf(stderr, "ovsim: broker: TR %s has no reply here\n", req.code.c_str());
        frame(3, 'Q', "09999" + Utf8ToCp949("등록되지 않은 TR입니다."), false);
        return out;
    }
    // Silence goes before the message and the error, so a silent script sends nothing at all.
    if (s.silent)
        return out;
    if (!s.message.empty())
        frame(3, 'P', s.message, false);
    // An error ends the reply: neither data nor an 'F' follows it.
    if (!s.sysError.empty()) {
        frame(3, 'Q', s.sysError, false);
        return out;
    }
    std::string head = ReplyHead(req.code, s.kind);
    if (s.kind == 'A' || s.kind == '\0')
        head += s.blockName;
    // Any count below 3 sends one frame, any other exactly three. The last takes the remainder: 10
    // bytes go as 3, 3 and 4. Only the first carries the head, since the receiver joins the
    // payloads.
    if (s.fragments >= 3 && s.data.size() >= 3) {
        const std::size_t third = s.data.size() / 3;
        frame(1, 'E', head + s.data.substr(0, third), s.compress);
        frame(2, 'E', s.data.substr(third, third), s.compress);
        frame(3, 'E', s.data.substr(2 * third), s.compress);
    } else {
        frame(3, 'E', head + s.data, s.compress);
    }
    if (s.end)
        frame(3, 'F', "", false);
    return out;
}

void SimBrokerScript::SetKeyLength(const std::string& code, int length)
{
    std::lock_guard lock(mu_);
    keyLengths_[code] = length;
}

// Call with mu_ held, as OnRegistration does. -1 stands for a code of unknown key length.
int SimBrokerScript::KeyLengthOf(const std::string& code) const
{
    auto it = keyLengths_.find(code);
    return it == keyLengths_.end() ? -1 : it->second;
}

void SimBrokerScript::OnRegistration(char type, const std::string& text)
{
    std::lock_guard lock(mu_);
    // The text is a run of code|keys; groups. The ';' at the end leaves an empty last piece, which
    // has no bar and is skipped.
    for (const std::string& group : Split(text, ';')) {
        const auto bar = group.find('|');
        if (bar == std::string::npos)
            continue;
        const std::string code = group.substr(0, bar), keys = group.substr(bar + 1);
        if (code == "IJ_")
            continue;  // the connection's keep-alive, not a feed
        const int k = KeyLengthOf(code);
        std::vector<std::string> list;
        // Keys stand side by side without a separator: with length 6, "005930000660" gives
        // "005930" and "000660", and a shorter rest is ignored. Without a known length the whole
        // text is one key.
        if (k <= 0 || keys.empty())
            list.push_back(keys);
        else
            for (std::size_t i = 0; i + std::size_t(k) <= keys.size(); i += std::size_t(k))
                list.push_back(keys.substr(i, std::size_t(k)));
        for (const auto& key : list) {
            if (type == 'A')
                registered_.emplace(code, key);
            else
                registered_.erase({code, key});
        }
    }
}

std::set<std::pair<std::string, std::string>> SimBrokerScript::Registered() const
{
    std::lock_guard lock(mu_);
    return registered_;
}

std::string SimBrokerScript::FeedPayload() const
{
    // Records are picked under the lock and put into wire form after it is released, so a
    // registration needn't wait for that. The feed's own order is kept.
    std::vector<std::tuple<std::string, std::string, std::string>> chosen;
    {
        std::lock_guard lock(mu_);
        for (const auto& r : feed_)
            if (registered_.count({std::get<0>(r), std::get<1>(r)}))
                chosen.push_back(r);
    }
    return Records(chosen);
}

bool SimBrokerScript::PushFeed(bool compress)
{
    const std::string payload = FeedPayload();
    if (payload.empty() || !server_)
        return false;
    // 0x03 marks a whole message in one frame and 0x20 adds compression. SendFrame only queues, so
    // true means handed to the server, not received by a client.
    server_->SendFrame(1, std::uint8_t(compress ? 0x23 : 0x03), 0, 'D', payload);
    return true;
}

void SimBrokerScript::StartFeed(int periodMs)
{
    // A second call while the feeder runs changes nothing, not even the period. Each round sleeps
    // first, so the first push comes one period after the start.
    if (feeder_.joinable() || periodMs <= 0)
        return;
    feeder_ = std::thread([this, periodMs] {
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
            PushFeed(true);
        }
    });
}
