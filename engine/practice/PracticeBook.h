#pragma once
// The engine's practice mode (kind 1007): the game money and the registered stocks, kept in a
// file of the engine's folder so they outlive a restart. It answers the user interface's practice
// requests: IDX 1 sets the game money, IDX 2 registers, changes or deletes a stock, IDX 4 lists
// the registrations (one practice line each, common/records/PracticeLine.h) with a quote line for
// every stock whose quote the engine has. It places no orders: practice is played with game money
// only. Texts are CP949 as the engine holds them. Main thread, under the engine mutex.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/packet/Packet.h"
#include "common/records/CPKT.h"

namespace ove {

class PracticeBook {
public:
    using Packet = ov::EnginePacket;
    // The engine's last quote of a stock, null when it has none.
    using QuoteOf = std::function<const ov::CPKT*(const std::string& code)>;

    struct Registration {
        std::int64_t seq = 0;
        std::string date;  // YYYYMMDD
        std::string code;
        std::string name;
        int tradeType = 0;
        int autoRemove = 0;
        std::int64_t alarmPrice = 0;
        int market = 0;
        // The practice line the user interface reads.
        std::string Line() const;
    };

    // No file: nothing is kept across restarts (tests).
    PracticeBook() = default;
    // Reads the file when it exists. Lines that cannot be read (cut, junk, a bad code, a damaged
    // header) are left out and the rest kept; such a file, or one that cannot be read at all (too
    // large, not a regular file), is kept aside ("<name>.unreadable-<time>") before any save, and
    // TakeNotice says so once. When it cannot be kept aside no change is saved over it.
    explicit PracticeBook(std::filesystem::path file);
    // What the user must be told of the file the book was read from; empty when nothing (UTF-8).
    std::string TakeNotice();

    // The answer to a practice request; null for an IDX it does not answer.
    std::unique_ptr<Packet> Answer(const Packet& request, const QuoteOf& quoteOf);

    std::int64_t GameMoney() const { return gameMoney_; }
    const std::vector<Registration>& Registrations() const { return registrations_; }
    // The file's text for a state, and a state from a file's text: the count of lines that could
    // not be read and were left out (0: the whole file was read).
    std::string Serialize() const;
    std::size_t Deserialize(std::string_view text);
    // A clock for the registration date (tests); default: the local date.
    std::function<std::string()> today;

private:
    std::unique_ptr<Packet> OnSettings(const Packet& p);
    std::unique_ptr<Packet> OnRegistration(const Packet& p);
    std::unique_ptr<Packet> OnList(const QuoteOf& quoteOf) const;
    // Writes the file; false when it could not be written (the caller undoes the change).
    bool Save() const;
    std::string Today() const;

    std::filesystem::path file_;
    std::int64_t gameMoney_ = 0;
    std::int64_t nextSeq_ = 1;
    std::vector<Registration> registrations_;
    bool keepFile_ = false;  // a damaged file that could not be kept aside: never written over
    std::string notice_;
};

// A quote as the '|' line of its 26 fields that CPKT::ParseFields reads, the stock code last.
std::string QuoteLine(const ov::CPKT& q, const std::string& code);

}  // namespace ove
