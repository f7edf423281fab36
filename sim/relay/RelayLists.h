// The relay server's answers to the stock-list pane and its neighbours, one function a command:
// the category lists (3014), the watch-list groups' echo (3023), the notice (4000), the list
// refresh (3024), alarm prices (3010), one watch-list group's codes (3009), close-price stocks
// (3020) and the indexes (3021). A category list is the fixture's stock packets of that category
// (or of the codes the request names), then the end packet 3014 with END and DT; while a market
// plays, it answers the category lists, the refresh and the indexes itself. What the member changes comes back
// with its next login and is kept in the keep folder when there is one. Sessions call in from
// threads of their own.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class MemberFiles;

class RelayLists {
public:
    using Reply = std::function<void(const std::string& packet)>;

    explicit RelayLists(const MemberFiles& files);
    RelayLists(const RelayLists&) = delete;
    RelayLists& operator=(const RelayLists&) = delete;

    // Answers a command of the member's session through `reply`; the kinds it has no answer for
    // (3026, the memo, among them) are only recorded by the server. `marketPlays`: the market
    // answers the category lists, the refresh and the indexes.
    void Handle(int member, int kind, const std::string& text, bool marketPlays, const Reply& reply);
    // The login answer's MYS, ALM and JONGA tags from the member's lists (empty tags left out).
    std::string LoginTags(int member);

private:
    struct Request {
        int member;
        const std::string& text;
        bool marketPlays;
        const Reply& reply;
    };
    struct Command {
        int kind;
        void (RelayLists::*answer)(const Request&);
    };
    static const Command kCommands[];

    void Categories(const Request& r);
    void GroupsEcho(const Request& r);
    void Notice(const Request& r);
    void Refresh(const Request& r);
    void Alarm(const Request& r);
    void Group(const Request& r);
    void ClosePrice(const Request& r);
    void Indexes(const Request& r);

    // The member's kept lists read back once, and written after a change (both under lock_).
    void LoadKept(int member);
    void SaveKept(int member) const;
    // The member's alarm lines and close-price lines as the login and the files carry them.
    void KeptLines(int member, std::string& alarms, std::string& closes) const;

    const MemberFiles& files_;
    std::mutex lock_;
    std::map<int, std::string> groups_;  // member -> the watch-list groups' line list (3023)
    // The member's own lists as the user interface changed them, given back in the next login:
    // alarm prices (3010, "SEQ|SHCODE|DT|PRC|DT1|PRC1" by code) and close-price stocks (3020,
    // "SHCODE|SRT|DT" in order).
    std::map<int, std::map<std::string, std::string>> alarms_;
    std::map<int, std::vector<std::string>> closePrices_;
    int nextAlarmSeq_ = 1;
    std::set<int> keptLoaded_;  // members whose kept lists were read back
};
