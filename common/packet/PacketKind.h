#pragma once
// A packet's kind, the number in its GBN, as a type of its own: packets are built and compared with
// the names below, and a bare number does not compile. The set stays open: a kind read from
// elsewhere (a message's wParam, a category code) converts explicitly with PacketKind{n}. The
// simulated peers in sim/ write their own numbers on purpose, so a wrong name here shows there.
#include <concepts>

namespace ov {

enum class PacketKind : int {};
// The stock-list categories (below).
enum class Category : int {};
// The list kinds (PacketSubCodes.h).
enum class ListKind : int {};

// The codes of the wire that are types of their own.
template <class Code>
concept WireCode = std::same_as<Code, PacketKind> || std::same_as<Code, Category> || std::same_as<Code, ListKind>;

constexpr int ToInt(WireCode auto code)
{
    return static_cast<int>(code);
}

// Streams and test printers show the number.
template <class Out, WireCode Code>
requires requires(Out& out, int n)
{
    out << n;
}
Out& operator<<(Out& out, Code code)
{
    out << static_cast<int>(code);
    return out;
}

namespace kind {
// Not a message: a settings record, a dialog's parameters, a stored row.
inline constexpr PacketKind kPlain{0};
inline constexpr PacketKind kConfirmOnly{1};  // a message box's packet: the confirm button alone
// Inside one program.
inline constexpr PacketKind kLoginForm{1};       // engine's login view -> its frame: user id and passwords
inline constexpr PacketKind kAccountForm{2};     // engine's login view -> its frame: account and password
inline constexpr PacketKind kPageCommand{1000};  // an HTML page -> its dialog: a command (CMD)

// User interface <-> relay server.
inline constexpr PacketKind kRelayLogin{1};          // login and its answer
inline constexpr PacketKind kServerTime{999};        // relay -> user interface: server event; engine: time query
inline constexpr PacketKind kReplayDay{3001};        // replay player <-> relay: a past day of a stock
inline constexpr PacketKind kStockMaster{3002};      // relay -> user interface: the stock master
inline constexpr PacketKind kStockSnapshot{3003};    // make a stock current; its snapshot
inline constexpr PacketKind kWatchGroup{3009};       // one watch-list group; also a category's records
inline constexpr PacketKind kAlarmPrice{3010};       // one alarm price; also a category's records
inline constexpr PacketKind kChartData{3011};        // chart data request and answer
inline constexpr PacketKind kTradingDates{3012};     // relay -> user interface
inline constexpr PacketKind kMaterial{3013};         // relay -> user interface: a stock's material text
inline constexpr PacketKind kCategoryRequest{3014};  // ask for a category; the end of its records
inline constexpr PacketKind kMiniChart{3015};        // relay -> user interface: the order book's mini chart
inline constexpr PacketKind kReplayData{3018};       // relay -> replay player
inline constexpr PacketKind kClosePriceList{3020};   // the close-price list; also a category's records
inline constexpr PacketKind kIndexSubscribe{3021};   // user interface -> relay: UPCODES
inline constexpr PacketKind kLogLine{3022};          // a log line: engine -> user interface -> relay
inline constexpr PacketKind kWatchGroups{3023};      // every watch-list group, both ways
inline constexpr PacketKind kCategoryRefresh{3024};  // the current category's codes and their refresh
inline constexpr PacketKind kBalanceQuotes{3025};    // quotes of the balance pane's codes
inline constexpr PacketKind kMemo{3026};             // user interface -> relay: a stock's memo
inline constexpr PacketKind kAnnouncement{4000};     // the service's notices, asked and answered
inline constexpr PacketKind kWebPage{4001};          // relay -> user interface: a page to show
inline constexpr PacketKind kTraining{6501};         // training windows <-> relay
inline constexpr PacketKind kLiveRequest{8004};      // relay -> user interface: start or stop a broadcast
inline constexpr PacketKind kLiveStarted{8005};      // user interface -> relay: the broadcast started
inline constexpr PacketKind kLiveStopped{8006};      // user interface -> relay: the broadcast stopped
inline constexpr PacketKind kLiveConsent{8007};      // broadcast consent: query and state
inline constexpr PacketKind kChartDrawings{8102};    // relay -> user interface: saved chart drawings

// User interface <-> engine, engine <-> relay server.
inline constexpr PacketKind kSettings{998};           // user interface -> engine: CMD SAVE / LOAD
inline constexpr PacketKind kHello{1001};             // user interface -> engine: attach, account check
inline constexpr PacketKind kOrderEvent{1002};        // engine -> user interface, relay: order and rule events
inline constexpr PacketKind kQuery{1003};             // user interface -> engine: account queries
inline constexpr PacketKind kMessage{1004};           // engine -> user interface: R_CODE, R_MSG, FATAL
inline constexpr PacketKind kOrderCommand{1006};      // user interface -> engine: orders and rule commands
inline constexpr PacketKind kPractice{1007};          // practice mode, both ways; to the main view
inline constexpr PacketKind kQuoteQuery{2001};        // engine: a watched stock's quote query
inline constexpr PacketKind kQuote{2002};             // quotes; RES "JIF" from the user interface to the engine
inline constexpr PacketKind kSignalList{3002};        // relay -> engine: encoded signal list
inline constexpr PacketKind kEngineLogon{5001};       // engine <-> relay: logon and its answer
inline constexpr PacketKind kStrategies{5002};        // relay -> engine: stored strategies
inline constexpr PacketKind kAutoStrategies{5003};    // relay -> engine
inline constexpr PacketKind kCloseStrategies{5004};   // relay -> engine
inline constexpr PacketKind kFillReport{5005};        // engine -> relay: execution reports
inline constexpr PacketKind kHoldingsForRelay{8003};  // engine -> user interface -> relay (copy-data 2144)
inline constexpr PacketKind kKeepAlive{900000};       // both relay sessions, both ways
}  // namespace kind

// The stock-list categories: the IDX of a category request (kind::kCategoryRequest) and the kind of
// that category's records. A type of its own, as the kinds: the names below compare and pass, a bare
// number does not compile; one read from elsewhere (a message's parameter) converts with
// Category{n}, and ToInt writes it into a packet.
namespace category {
inline constexpr Category kSurge{3004};
inline constexpr Category kBox{3005};
inline constexpr Category kMaterial{3006};  // tiles in header mode
inline constexpr Category kCurrent{3007};
inline constexpr Category kNewListing{3008};
inline constexpr Category kFavorites{3009};
inline constexpr Category kAlarms{3010};
inline constexpr Category kPastTime{3016};
inline constexpr Category kClosePrices{3020};
}  // namespace category

constexpr PacketKind CategoryKind(Category category)
{
    return PacketKind{ToInt(category)};
}

}  // namespace ov
