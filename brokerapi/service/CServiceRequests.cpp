/*
 * Dispatches named services to one of two routes. Condition searches turn a file into the data of
 * a request sent through the request core, with keys_ remembering the standing ones. Chart
 * services call functions looked up by name in a library loaded at run time, which needs
 * LinkChartLibrary to have succeeded first; their results come back through OnChartResult, which
 * stores data in a request slot and posts it to the client window. The terminal link works apart
 * from both, with one member buffer for each direction.
 */
#include "brokerapi/service/CServiceRequests.h"

#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "brokerapi/base/ApiSettings.h"
#include "brokerapi/base/GateLink.h"
#include "brokerapi/base/HnxMessages.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/requests/CRequestCore.h"
#include "brokerapi/requests/LoginSession.h"
#include "platform/clock/Clock.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/shell/DialogService.h"
#include "platform/shell/MessageBoxCodes.h"
#include "platform/text/Codepage.h"
#include "platform/window/Window.h"

namespace vexa {
namespace {

constexpr std::size_t kConditionHeadSize = 72;
constexpr std::size_t kChartExcelPathAt = 102;

std::string TrimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The 72-byte head of a real-time condition request: 'E' registers, 'D' removes.
std::string ConditionHead(char letter, std::string_view key)
{
    std::string head(kConditionHeadSize, ' ');
    head[0] = letter;
    // Eleven is the length ConditionKey produces, 8 + 3. A shorter key leaves blanks behind it,
    // and a longer one from a caller is cut.
    std::memcpy(head.data() + 1, key.data(), std::min<std::size_t>(key.size(), 11));
    return head;
}

// A caller's path comes in the system code page; the file system here speaks UTF-8.
std::string LocalPath(const char* cp949)
{
    ovp::ConvertResult r;
    std::string utf8 = ovp::Cp949ToUtf8(cp949, &r);
    // If the conversion fails, the caller's bytes are tried as a path unchanged.
    return r.ok ? utf8 : std::string(cp949);
}

void Box(const char* utf8, ovp::UINT type)
{
    ovp::CurrentDialogService().messageBox(nullptr, QString::fromUtf8(utf8), QString(), type);
}

// The chart library's entry points, as this library calls them.
using InitializeFn = int (*)(std::intptr_t module, const char* chartFolder);
using FinalizeFn = void (*)();
using RequestChartFn = int (*)(ovp::WPARAM manager, ovp::WPARAM client, const char* data);
using ReleaseChartDataFn = int (*)(int number);
using ShowEqManagerFn = void (*)();
using ShowReportFn = int (*)(ovp::WPARAM client, const char* data);

// This library's own load address, which the chart library takes as its host module.
std::intptr_t ModuleBase()
{
    // dladdr finds the loaded object that contains the given address, so passing a function of
    // this library yields this library's base. The result is 0 when the lookup fails.
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(&ModuleBase), &info) ? reinterpret_cast<std::intptr_t>(info.dli_fbase) : 0;
}

}  // namespace

CServiceRequests::CServiceRequests(const GateLink& manager, CRequestCore& requests, const SessionInfo& session,
                                   const LoginSession& loginSession, const ApiSettings& settings)
    : manager_(manager), requests_(requests), session_(session), loginSession_(loginSession), settings_(settings)
{}

// Stored conditions are not removed here: RemoveAllConditions has to be called separately, while
// the request core can still send.
CServiceRequests::~CServiceRequests()
{
    UnlinkChartLibrary();
}

std::string CServiceRequests::ConditionKey(std::string_view userId, std::uint64_t tick)
{
    // Brings the tick down to at most six hex digits. A smaller tick is padded on the right below,
    // so 255 becomes "FF0000".
    while (tick > 0xFFFFFE)
        tick /= 100;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", unsigned(tick));
    std::string h = hex;
    while (h.size() < 6)
        h.push_back('0');
    std::string key(userId.substr(0, std::min<std::size_t>(8, userId.size())));
    key.resize(8, '?');
    // Each pair of hex digits becomes one character by adding their codes and taking off '0': "12"
    // gives '3', "D6" gives 'J' and "87" gives '?'. The lowest possible sum is '0', so the '*' put
    // in place of ';' (from "56", for example) cannot come from another pair.
    for (int i = 0; i < 3; ++i) {
        char c = char(h[std::size_t(2 * i)] + h[std::size_t(2 * i + 1)] - '0');
        if (c == ';')
            c = '*';
        key.push_back(c);
    }
    return key;
}

// A null path asks the user for a file. False with `cancelled` set means the user closed the
// dialog; false without it means the file could not be opened or read. `bytes` is assigned only on
// success, and an empty file counts as success.
bool CServiceRequests::ReadConditionFile(const char* path, std::string& bytes, bool& cancelled)
{
    cancelled = false;
    std::string file;
    if (path) {
        file = LocalPath(path);
    } else {
        auto chosen = ovp::CurrentDialogService().getOpenFileName(
            nullptr, QStringLiteral("API Data Files (*.ADF)|*.ADF||"), QStringLiteral("ConditionToApi.ADF"), QString());
        if (!chosen) {
            cancelled = true;
            return false;
        }
        // The dialog's QString becomes UTF-8 here, so it must not go through LocalPath, which
        // expects CP949.
        file = chosen->toStdString();
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad())
        return false;
    bytes = all.str();
    return true;
}

int CServiceRequests::ConditionSearch(ovp::Hwnd window, const char* path)
{
    std::string bytes;
    bool cancelled = false;
    if (!ReadConditionFile(path, bytes, cancelled)) {
        // A cancelled dialog still returns -26, but no error is posted to the window.
        if (!cancelled)
            requests_.PostLocalError(-1, window, -26);  // "파일 읽기에 실패했습니다."
        return -26;
    }
    // The file goes out as it is, without the 72-byte head that t1834 needs.
    return requests_.Request(window, "t1833", bytes.data(), int(bytes.size()), 0, nullptr, 30);
}

int CServiceRequests::RealTimeConditionSearch(ovp::Hwnd window, const char* path)
{
    // An empty string marks a free slot. The limit is checked before the file is read, so a full
    // table never opens the file dialog.
    auto free = std::find_if(keys_.begin(), keys_.end(), [](const std::string& k) { return k.empty(); });
    if (free == keys_.end()) {
        // "실시간 종목검색 조건 등록이 10건을 초과하였습니다."
        requests_.PostLocalError(-1, window, -27);
        return -27;
    }
    *free = ConditionKey(loginSession_.userId, std::uint64_t(ovp::TickMs()));
    std::string bytes;
    bool cancelled = false;
    if (!ReadConditionFile(path, bytes, cancelled)) {
        // The key stays taken, as it always did; the caller removes it by its key.
        if (!cancelled)
            requests_.PostLocalError(-1, window, -26);
        return -26;
    }
    // Head and file travel as one block: a 500-byte file makes a request of 572 bytes.
    std::string block = ConditionHead('E', *free) + bytes;
    return requests_.Request(window, "t1834", block.data(), int(block.size()), 0, nullptr, 30);
}

// The stored key only frees a slot; the 'D' request is sent even when no slot matches, and it
// carries the key as the caller wrote it. The comparison ignores case, and only the first match is
// cleared.
int CServiceRequests::RemoveCondition(ovp::Hwnd window, const char* key)
{
    if (!key) {
        // "실시간 종목검색 등록 키에 대한 정보를 찾을 수 없습니다."
        requests_.PostLocalError(-1, window, -28);
        return -28;
    }
    for (auto& k : keys_)
        if (!k.empty() && strcasecmp(k.c_str(), key) == 0) {
            k.clear();
            break;
        }
    const std::string head = ConditionHead('D', key);
    return requests_.Request(window, "t1834", head.data(), int(head.size()), 0, nullptr, 30);
}

void CServiceRequests::RemoveAllConditions()
{
    for (auto& k : keys_)
        if (!k.empty()) {
            // The copy is needed because RemoveCondition clears the slot before it builds the
            // request head. Passing k.c_str() itself would leave it with an emptied key.
            const std::string key = k;
            RemoveCondition(manager_.managerWindow(), key.c_str());
        }
}

int CServiceRequests::ChartNotLinked(ovp::Hwnd window)
{
    // The demo server has no chart data; elsewhere the chart library is simply missing.
    const int code = session_.serverType == 1 ? -32 : -31;
    requests_.PostLocalError(-1, window, code);
    return code;
}

// Null stands for both a library that is not open and a missing function, so callers need only one
// check before the call.
void* CServiceRequests::ChartFunction(const char* name)
{
    return chartLib_.isOpen() ? chartLib_.symbol(name) : nullptr;
}

int CServiceRequests::ChartService(ovp::Hwnd window, const std::string& name, const char* data)
{
    if (!chartLinked_)
        return ChartNotLinked(window);
    const char* text = data ? data : "";
    // Handled apart because ShowReport has another signature: it takes the client window but not
    // the manager's. If the function is missing the result is a silent 0, whereas the other three
    // show a message box.
    if (name == "ChartReport") {
        auto f = reinterpret_cast<ShowReportFn>(ChartFunction("ShowReport"));
        return f ? f(window.toWParam(), text) : 0;
    }
    // RequestService lets only four names through and ChartReport has already returned, so the
    // last branch can only be ChartExcel.
    const char* fn = name == "ChartIndex"   ? "RequestChartIndex"
                     : name == "ChartTrade" ? "RequestChartTrade"
                                            : "RequestChartExcel";
    if (name == "ChartExcel") {
        // The caller's record carries the file's path 102 bytes in (the bytes before it may hold
        // zeros, so its length is the caller's to keep).
        if (!data || !std::ifstream(LocalPath(data + kChartExcelPathAt))) {
            requests_.PostLocalError(-1, window, -26);
            return -26;
        }
    }
    auto f = reinterpret_cast<RequestChartFn>(ChartFunction(fn));
    if (!f) {
        char text2[96];
        std::snprintf(text2, sizeof text2, "%s 함수가 없습니다.", fn);
        Box(text2, ovp::MB_OK);
        return 0;
    }
    // The manager's window goes first because results are delivered to the manager, which passes
    // them on to the client window given second.
    return f(manager_.managerWindow().toWParam(), window.toWParam(), text);
}

// What `data` means depends on the service: a file path for the two condition searches, where null
// opens the file dialog, and the chart library's own input for the rest. A null name is treated as
// empty and ends in -23 like any unknown one.
int CServiceRequests::RequestService(ovp::Hwnd window, const char* name, const char* data)
{
    const std::string service = name ? name : "";
    if (service == "t1833")
        return ConditionSearch(window, data);
    if (service == "t1834")
        return RealTimeConditionSearch(window, data);
    if (service == "ChartIndex" || service == "ChartExcel" || service == "ChartTrade" || service == "ChartReport")
        return ChartService(window, service, data);
    requests_.PostLocalError(-1, window, -23);
    return -23;
}

// Only services that leave something standing can be removed, so "t1833" and "ChartReport" end in
// -23 here although RequestService accepts them.
int CServiceRequests::RemoveService(ovp::Hwnd window, const char* name, const char* data)
{
    const std::string service = name ? name : "";
    if (service == "t1834")
        return RemoveCondition(window, data);
    if (service == "ChartIndex" || service == "ChartExcel" || service == "ChartTrade") {
        if (!chartLinked_) {
            requests_.PostLocalError(-1, window, -31);
            return -31;
        }
        auto f = reinterpret_cast<ReleaseChartDataFn>(ChartFunction("ReleaseChartData"));
        // `data` is a number in text form: "12" releases 12, and null releases 0.
        return f ? f(data ? std::atoi(data) : 0) : 0;
    }
    requests_.PostLocalError(-1, window, -23);
    return -23;
}

void CServiceRequests::LinkChartLibrary()
{
    if (chartLib_.isOpen()) {
        chartLinked_ = true;
        return;
    }
    const std::filesystem::path folder = std::filesystem::path(session_.libraryFolder) / "Chart";
    // Loaded by absolute path; its own dependencies come through its run path.
    if (!chartLib_.open(folder / "libPlotwick.so"))
        return;
    auto init = reinterpret_cast<InitializeFn>(chartLib_.symbol("Initialize"));
    if (!init)
        return;
    // A nonzero result means success. The flag is set only after Initialize has run, since it is
    // what lets ChartService call into the library.
    if (init(ModuleBase(), folder.string().c_str()) != 0)
        chartLinked_ = true;
}

// Finalize must run before close, which unloads its code. Clearing the flag keeps a second call,
// such as the one from the destructor after a shutdown, from finalising twice. The close is
// outside the test so that a library that was opened but never linked is unloaded too.
void CServiceRequests::UnlinkChartLibrary()
{
    if (chartLinked_) {
        if (auto fin = reinterpret_cast<FinalizeFn>(ChartFunction("Finalize")))
            fin();
        chartLinked_ = false;
    }
    chartLib_.close();
}

bool CServiceRequests::ShowEqManager()
{
    if (!chartLinked_)
        return false;
    if (auto f = reinterpret_cast<ShowEqManagerFn>(ChartFunction("ShowEqManager")))
        f();
    // True says that the library is linked, not that ShowEqManager was found and called.
    return true;
}

// Data replies are wrapped in a reply block owned by the request slot; kinds 2 and 3 pass the
// record's pointer through unwrapped, and a release passes just the request ID.
void CServiceRequests::OnChartResult(ovp::WPARAM kind, const ChartResultRecord* record)
{
    if (!record)
        return;
    const ovp::UINT reply = ovp::UINT(manager_.messageBase()) + kOffsetReply;
    if (kind == ovp::WPARAM(HNX_REPLY_DATA)) {
        const int id = record->requestId;
        // The ID comes from the chart library and is used as an index below, so it is checked
        // first. A negative length would turn into a huge size_t.
        if (id < 0 || id >= RequestSlots::kCount || record->dataLength < 0)
            return;
        RequestSlots& table = requests_.requestSlots();
        RequestSlot& slot = table[id];
        // Drops the blocks of an earlier result in this slot, so a client must not keep a block
        // pointer past the next result for the same ID.
        slot.blocks.clear();
        auto holder = std::make_unique<ReplyHolder>();
        TrReplyBlock& b = holder->block;
        b.requestId = id;
        b.form = 2;
        // Held at 0 or above, in case the slot's send tick lies ahead of the current one.
        b.elapsedMs = int(std::max<std::int64_t>(0, ovp::TickMs() - slot.sendTick));
        std::memcpy(b.trCode, "ChartIndex", 10);
        b.continuationFlag = '0';
        std::memset(b.blockName, ' ', sizeof b.blockName);
        if (record->data)
            holder->Append(ByteView(static_cast<const std::uint8_t*>(record->data), std::size_t(record->dataLength)));
        else
            holder->Append({});
        // Reports at least 20480: a capacity of 500 is raised to it, while 30000 stays.
        b.capacity = std::max(20480, b.capacity);
        // The caller gets the block, as with every other reply, never its bare data buffer.
        const ovp::LPARAM l = reinterpret_cast<ovp::LPARAM>(&holder->block);
        // Moving the holder hands over ownership without moving the block, so the address taken
        // above stays valid. The slot must own it before the message is posted, because the client
        // reads it later.
        slot.blocks.push_back(std::move(holder));
        ovp::PostMessage(record->client, reply, ovp::WPARAM(HNX_REPLY_DATA), l);
    } else if (kind == 2 || kind == 3) {
        ovp::PostMessage(record->client, reply, kind, reinterpret_cast<ovp::LPARAM>(record->data));
    } else if (kind == ovp::WPARAM(HNX_REPLY_RELEASE)) {
        ovp::PostMessage(record->client, reply, kind, ovp::LPARAM(record->requestId));
    }
}

void CServiceRequests::OnChartRealTime(ovp::WPARAM wParam, const ChartResultRecord* record)
{
    if (!record)
        return;
    // Sent rather than posted, so the client has dealt with the value by the time this returns and
    // the record's data need not outlive the call.
    ovp::SendMessage(record->client, ovp::UINT(manager_.messageBase()) + kOffsetChartReal, wParam,
                     reinterpret_cast<ovp::LPARAM>(record->data));
}

int CServiceRequests::RequestLinkToHTS(const char* linkName, const char* data, const char* filler)
{
    const ovp::Hwnd hts = ovp::FindPublishedWindow("", settings_.htsWindowTitle());
    if (!hts) {
        Box("Halden Pro HTS를 실행해 주시기 바랍니다.", ovp::MB_OK | ovp::MB_ICONINFORMATION);
        return 0;
    }
    // Zeroing clears what the previous record left and supplies the terminators, since
    // std::string::copy writes none. The fields are bytes 0 to 31, 32 to 63 and 64 to 127.
    std::memset(outgoing_, 0, sizeof outgoing_);
    auto put = [this](std::size_t at, std::size_t room, const char* text) {
        // At most room - 1 characters: the field keeps a NUL.
        TrimRight(text ? text : "").copy(outgoing_ + at, room - 1);
    };
    put(0, 32, linkName);
    put(32, 32, data);
    if (filler && *filler)
        put(64, 64, filler);
    // The full 128 bytes go out however short the texts are. The result of the send is not looked
    // at: 1 means that the terminal's window was found.
    ovp::SendCopyData(hts, manager_.managerWindow(), kHtsLinkCode, std::string_view(outgoing_, sizeof outgoing_),
                      std::chrono::seconds(5));
    return 1;
}

// Keeps each window in the list once, so OnCopyData posts one message per receiver. A window
// already there gets its position back, a new one gets 0.
int CServiceRequests::AdviseLinkFromHTS(ovp::Hwnd window)
{
    auto at = std::find(receivers_.begin(), receivers_.end(), window);
    if (at != receivers_.end())
        return int(at - receivers_.begin());
    receivers_.push_back(window);
    return 0;
}

// An unknown window gets the size of the list back, for example 3 when three others are
// registered; a removed one gets 0.
int CServiceRequests::UnAdviseLinkFromHTS(ovp::Hwnd window)
{
    auto at = std::find(receivers_.begin(), receivers_.end(), window);
    if (at == receivers_.end())
        return int(receivers_.size());
    receivers_.erase(at);
    return 0;
}

void CServiceRequests::OnCopyData(ovp::Hwnd sender, const ovp::COPYDATASTRUCT& cds)
{
    if (cds.dwData != kHtsLinkCode || !cds.lpData)
        return;
    // Only the trading terminal speaks this code; any other window of the user is not listened to.
    if (!sender || sender != ovp::FindPublishedWindow("", settings_.htsWindowTitle()))
        return;
    // A record shorter than 128 bytes is filled up with blanks: 40 bytes leave 88 of them.
    std::memset(incoming_, ' ', sizeof incoming_);
    std::memcpy(incoming_, cds.lpData, std::min<std::size_t>(cds.cbData, sizeof incoming_));  // longer: cut
    const ovp::UINT msg = ovp::UINT(manager_.messageBase()) + kOffsetLinkData;
    // Posted messages are handled after this method has returned, which is why the record lives in
    // a member and not on the stack. All receivers get the same buffer, and the next record
    // overwrites it.
    for (ovp::Hwnd w : receivers_)
        ovp::PostMessage(w, msg, 10, reinterpret_cast<ovp::LPARAM>(incoming_));
}

}  // namespace vexa
